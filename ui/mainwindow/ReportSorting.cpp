#include "ui/mainwindow/ReportSorting.h"

#include <algorithm>

namespace nmt::ui {

ReportSortOrder afterHeaderClick(ReportSortOrder order, ReportSortKey::Key key) {
    if (!order.empty() && order.front().key == key) {
        order.front().ascending = !order.front().ascending;
        return order;
    }
    ReportSortKey clicked{key, true};
    const auto existing = std::find_if(order.begin(), order.end(),
                                       [key](const ReportSortKey& k) { return k.key == key; });
    if (existing != order.end()) {
        clicked = *existing;
        order.erase(existing);
    }
    order.insert(order.begin(), clicked);
    return order;
}

}  // namespace nmt::ui
