#pragma once

// Finding the reports the diagnostics leave on the Desktop, opening them and moving them to the
// Trash. All on the main thread, synchronously, nothing cached.

#include "diagnostics/ReportEntry.h"
#include "platform/Files.h"
#include "platform/Workspace.h"

#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace nmt {

inline constexpr int recentReportsLimit = 20;

// The user's Desktop folder (on Linux the one the desktop names, ~/Desktop where none).
QString reportsDirectory(platform::FilesPort& files);

// The newest report of one diagnostic; on equal dates the one listed first.
std::optional<QUrl> latestReport(platform::FilesPort& files, ScriptCatalog script,
                                 const QString& directory);

// Up to `limit` reports of all diagnostics, newest first, equal dates in listing order.
std::vector<QUrl> listRecentReports(platform::FilesPort& files, int limit,
                                    const QString& directory);

// Whether each diagnostic has a report (so `latestReport` finds one), in catalogue order.
using ReportPresence = std::array<bool, allScripts.size()>;

// What the main window shows of the Desktop, from one listing: the table's list (the 20 newest
// reports in the table's order) and which diagnostics have a report, read from names alone.
struct DesktopReports {
    std::vector<ReportEntry> recent;
    ReportPresence presence{};
    bool operator==(const DesktopReports&) const = default;
};
DesktopReports refreshedDesktopReports(platform::FilesPort& files, const ReportSortOrder& order);

// `outcome` hears, on the main thread, how the opening went: empty when the file opened, else
// what went wrong. Nothing is said when there is no report to open.
using OpenOutcome = std::function<void(const QString& failure)>;
void openReport(platform::WorkspacePort& workspace, const QUrl& url, OpenOutcome outcome = {});
void openLatestReport(platform::FilesPort& files, platform::WorkspacePort& workspace,
                      ScriptCatalog script, OpenOutcome outcome = {});
// Moves the file to the Trash; false when it was not moved. The caller refreshes its list.
bool trashReport(platform::FilesPort& files, const QUrl& url);

}  // namespace nmt
