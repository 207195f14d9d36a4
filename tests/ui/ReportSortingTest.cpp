#include "ui/mainwindow/ReportSorting.h"

#include <gtest/gtest.h>

namespace nmt::ui {
namespace {

using Key = ReportSortKey::Key;

struct ClickCase {
    const char* name;
    ReportSortOrder before;
    Key clicked;
    ReportSortOrder after;
};

TEST(ReportSorting, ClickedColumnBecomesFirst) {
    const ReportSortKey dateDesc{Key::modificationDate, false};
    const ReportSortKey dateAsc{Key::modificationDate, true};
    const ReportSortKey typeAsc{Key::typeLabel, true};
    const ReportSortKey typeDesc{Key::typeLabel, false};
    const ClickCase cases[] = {
        {"first column again reverses", {dateDesc}, Key::modificationDate, {dateAsc}},
        {"reverses back", {dateAsc}, Key::modificationDate, {dateDesc}},
        {"new column starts ascending, old one breaks ties",
         {dateDesc},
         Key::typeLabel,
         {typeAsc, dateDesc}},
        {"a known column comes back first with its direction",
         {typeAsc, dateDesc},
         Key::modificationDate,
         {dateDesc, typeAsc}},
        {"first of two reverses only itself",
         {typeAsc, dateDesc},
         Key::typeLabel,
         {typeDesc, dateDesc}},
        {"empty order", {}, Key::typeLabel, {typeAsc}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(afterHeaderClick(c.before, c.clicked), c.after) << c.name;
    }
}

}  // namespace
}  // namespace nmt::ui
