#include "diagnostics/Reports.h"

#include <QDir>

#include <algorithm>

namespace nmt {
namespace {

// The text after the last dot, without it.
QStringView extension(QStringView name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : name.sliced(dot + 1);
}

bool isReportOf(ScriptCatalog script, const QString& name) {
    return name.startsWith(reportPrefix(script), Qt::CaseSensitive) &&
           extension(name) == reportExtension;
}

bool isAnyReport(const QString& name) {
    return std::any_of(allScripts.begin(), allScripts.end(),
                       [&name](ScriptCatalog script) { return isReportOf(script, name); });
}

QDateTime dateOf(platform::FilesPort& files, const QString& path) {
    const auto date = files.modificationDate(path);
    return date && date->isValid() ? *date : distantPast();
}

struct Dated {
    platform::DirectoryEntry entry;
    QDateTime date;
};

// The reports the filter keeps, in listing order, each dated once. Names are filtered before any
// date is read: a Desktop holds far more files than reports.
template <typename Keep>
std::vector<Dated> datedReports(platform::FilesPort& files,
                                std::vector<platform::DirectoryEntry>& listing, Keep keep) {
    std::vector<Dated> reports;
    for (auto& entry : listing) {
        if (keep(entry.name)) {
            reports.push_back({std::move(entry), {}});
        }
    }
    for (auto& report : reports) {
        report.date = dateOf(files, report.entry.path);
    }
    return reports;
}

// An unreadable folder lists as empty. Only names with a report prefix are listed.
std::vector<platform::DirectoryEntry> listing(platform::FilesPort& files,
                                              const QString& directory) {
    static const QStringList prefixes = [] {
        QStringList all;
        for (ScriptCatalog script : allScripts) {
            all << reportPrefix(script);
        }
        return all;
    }();
    auto entries = files.listDirectory(directory, prefixes);
    return entries ? std::move(*entries) : std::vector<platform::DirectoryEntry>();
}

ReportPresence presenceIn(const std::vector<platform::DirectoryEntry>& entries) {
    ReportPresence presence{};
    for (const auto& entry : entries) {
        for (ScriptCatalog script : allScripts) {
            presence[indexOf(script)] |= isReportOf(script, entry.name);
        }
    }
    return presence;
}

std::vector<ReportEntry> newestEntries(platform::FilesPort& files,
                                       std::vector<platform::DirectoryEntry>& entries, int limit) {
    auto reports = datedReports(files, entries, isAnyReport);
    std::stable_sort(reports.begin(), reports.end(),
                     [](const Dated& a, const Dated& b) { return b.date < a.date; });
    reports.resize(std::min(reports.size(), static_cast<std::size_t>(std::max(limit, 0))));

    std::vector<ReportEntry> result;
    result.reserve(reports.size());
    for (const auto& report : reports) {
        result.push_back({QUrl::fromLocalFile(report.entry.path),
                          forReportFileName(report.entry.name), report.date});
    }
    return result;
}

}  // namespace

QString reportsDirectory(platform::FilesPort& files) {
    return files.desktopDirectory();
}

std::optional<QUrl> latestReport(platform::FilesPort& files, ScriptCatalog script,
                                 const QString& directory) {
    auto entries = listing(files, directory);
    const auto reports = datedReports(
        files, entries, [script](const QString& name) { return isReportOf(script, name); });
    if (reports.empty()) {
        return std::nullopt;
    }
    const Dated* best = &reports.front();
    for (const auto& report : reports) {
        if (best->date < report.date) {
            best = &report;
        }
    }
    return QUrl::fromLocalFile(best->entry.path);
}

std::vector<QUrl> listRecentReports(platform::FilesPort& files, int limit,
                                    const QString& directory) {
    auto entries = listing(files, directory);
    std::vector<QUrl> urls;
    for (const auto& entry : newestEntries(files, entries, limit)) {
        urls.push_back(entry.url);
    }
    return urls;
}

DesktopReports refreshedDesktopReports(platform::FilesPort& files, const ReportSortOrder& order) {
    auto entries = listing(files, reportsDirectory(files));
    DesktopReports reports;
    reports.presence = presenceIn(entries);
    // The cut to the newest comes first; the table's order applies to what is left.
    reports.recent = newestEntries(files, entries, recentReportsLimit);
    sortReports(reports.recent, order);
    return reports;
}

void openReport(platform::WorkspacePort& workspace, const QUrl& url, OpenOutcome outcome) {
    workspace.openFile(url, [outcome = std::move(outcome)](const QString& failure) {
        if (outcome) {
            outcome(failure);
        }
    });
}

void openLatestReport(platform::FilesPort& files, platform::WorkspacePort& workspace,
                      ScriptCatalog script, OpenOutcome outcome) {
    if (auto url = latestReport(files, script, reportsDirectory(files))) {
        openReport(workspace, *url, std::move(outcome));
    }
}

bool trashReport(platform::FilesPort& files, const QUrl& url) {
    return files.trashItem(url.toLocalFile());
}

}  // namespace nmt
