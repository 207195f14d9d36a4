#pragma once

#include "diagnostics/ScriptCatalog.h"

#include <QDateTime>
#include <QUrl>

#include <optional>
#include <vector>

namespace nmt {

// The earliest date: what an unreadable modification time counts as.
QDateTime distantPast();

// One report file on the Desktop.
struct ReportEntry {
    QUrl url;
    std::optional<ScriptCatalog> script;
    QDateTime modificationDate;

    // Identified by the file's path.
    QString id() const { return url.toLocalFile(); }
    // The diagnostic's title, or "Unknown".
    QString typeLabel() const;

    bool operator==(const ReportEntry&) const = default;
};

// One comparison of the report table's sort order; the first decides, later ones break ties.
struct ReportSortKey {
    enum class Key { modificationDate, typeLabel };
    Key key = Key::modificationDate;
    bool ascending = false;
    bool operator==(const ReportSortKey&) const = default;
};
using ReportSortOrder = std::vector<ReportSortKey>;

// Newest first.
inline ReportSortOrder defaultReportSortOrder() {
    return {{ReportSortKey::Key::modificationDate, false}};
}

// Stable sort by the order's comparisons.
void sortReports(std::vector<ReportEntry>& entries, const ReportSortOrder& order);

}  // namespace nmt
