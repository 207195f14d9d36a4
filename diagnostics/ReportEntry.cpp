#include "diagnostics/ReportEntry.h"

#include <algorithm>

namespace nmt {

QDateTime distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QString ReportEntry::typeLabel() const {
    return script ? title(*script) : QStringLiteral("Unknown");
}

namespace {

// Negative, zero or positive as a sorts before, with or after b by one key, ascending.
int compare(const ReportEntry& a, const ReportEntry& b, ReportSortKey::Key key) {
    switch (key) {
        case ReportSortKey::Key::modificationDate:
            return a.modificationDate < b.modificationDate   ? -1
                   : b.modificationDate < a.modificationDate ? 1
                                                             : 0;
        case ReportSortKey::Key::typeLabel:
            // Code-unit order, as the table compares its text.
            return a.typeLabel().compare(b.typeLabel(), Qt::CaseSensitive);
    }
    return 0;
}

}  // namespace

void sortReports(std::vector<ReportEntry>& entries, const ReportSortOrder& order) {
    std::stable_sort(entries.begin(), entries.end(),
                     [&order](const ReportEntry& a, const ReportEntry& b) {
                         for (const auto& sortKey : order) {
                             const int c = compare(a, b, sortKey.key);
                             if (c != 0) {
                                 return sortKey.ascending ? c < 0 : c > 0;
                             }
                         }
                         return false;
                     });
}

}  // namespace nmt
