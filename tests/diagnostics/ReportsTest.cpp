// Reports on a real Desktop folder in a temporary home.

#include "diagnostics/Reports.h"

#include "platform/linux/LinuxFiles.h"
#include "support/RecordingWorkspace.h"
#include "support/TempHome.h"

#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>

namespace nmt {
namespace {

using testing::RecordingWorkspace;
using testing::setModificationTime;
using testing::TempHome;

constexpr qint64 someTime = 1'767'000'000;  // seconds since the epoch, early 2026

// Counts the dates read, per path.
class CountingFiles final : public platform::FilesPort {
public:
    QString homeDirectory() override { return files.homeDirectory(); }
    bool isExecutableFile(const QString& path) override { return files.isExecutableFile(path); }
    std::optional<std::vector<platform::DirectoryEntry>> listDirectory(
        const QString& path, const QStringList& namePrefixes) override {
        ++listings;
        return files.listDirectory(path, namePrefixes);
    }
    std::optional<QDateTime> modificationDate(const QString& path) override {
        ++dateReads[path];
        return files.modificationDate(path);
    }
    bool trashItem(const QString& path) override { return files.trashItem(path); }

    platform::LinuxFiles files;
    std::map<QString, int> dateReads;
    int listings = 0;
};

class ReportsTest : public ::testing::Test {
protected:
    QString desktop() { return home.filePath("Desktop"); }

    // A file on the Desktop modified `minutes` after someTime.
    QString report(const QString& name, qint64 minutes = 0) {
        const QString path = home.write("Desktop/" + name);
        setModificationTime(path, someTime + minutes * 60);
        return path;
    }

    static QStringList names(const std::vector<QUrl>& urls) {
        QStringList result;
        for (const auto& url : urls) {
            result << url.fileName();
        }
        return result;
    }

    TempHome home;
    platform::LinuxFiles files;
};

TEST_F(ReportsTest, ReportsFolderIsTheHomeDesktop) {
    EXPECT_EQ(reportsDirectory(files), home.filePath("Desktop"));
}

TEST_F(ReportsTest, TwentyNewestOfTwentyFive) {
    QStringList newestFirst;
    for (int i = 0; i < 25; ++i) {
        const auto script = allScripts[i % 3];
        const QString name = reportPrefix(script) + QString::number(i) + ".html";
        report(name, i);
        newestFirst.prepend(name);
    }
    report("notes.txt", 100);
    report("Screenshot.png", 100);

    EXPECT_EQ(names(listRecentReports(files, 20, desktop())), newestFirst.mid(0, 20));
    EXPECT_EQ(names(listRecentReports(files, 100, desktop())), newestFirst);
    EXPECT_TRUE(listRecentReports(files, 0, desktop()).empty());

    // Grouped by type in the table, still only the 20 newest.
    const auto table =
        refreshedDesktopReports(files, {{ReportSortKey::Key::typeLabel, true},
                                        {ReportSortKey::Key::modificationDate, false}})
            .recent;
    QStringList labels;
    QStringList tableNames;
    for (const auto& entry : table) {
        labels << entry.typeLabel();
        tableNames << entry.url.fileName();
        EXPECT_EQ(entry.id(), entry.url.toLocalFile());
        EXPECT_EQ(entry.modificationDate.toSecsSinceEpoch(),
                  someTime + entry.url.fileName().section('_', 1).section('.', 0, 0).toInt() * 60);
    }
    EXPECT_EQ(labels.size(), 20);
    EXPECT_EQ(labels.mid(0, 7), QStringList(7, "Connector Reachability"));  // 24, 21, ... 6
    EXPECT_EQ(labels.mid(7, 6), QStringList(6, "Network Monitor"));
    EXPECT_EQ(labels.mid(13), QStringList(7, "Trace Route"));
    EXPECT_EQ(tableNames.front(), "NorvaneMacClientReach_24.html");
    for (const char* oldest :
         {"NorvaneMacClientReach_0.html", "NorvaneNetMonitor_1.html", "NorvaneTraceRoute_2.html",
          "NorvaneMacClientReach_3.html", "NorvaneNetMonitor_4.html"}) {
        EXPECT_FALSE(tableNames.contains(oldest)) << oldest;
    }
}

TEST_F(ReportsTest, EqualDatesKeepListingOrder) {
    for (const char* name :
         {"NorvaneTraceRoute_a.html", "NorvaneTraceRoute_b.html", "NorvaneTraceRoute_c.html",
          "NorvaneNetMonitor_d.html", "NorvaneNetMonitor_e.html"}) {
        report(name, 5);
    }
    report("NorvaneTraceRoute_old.html", 1);
    QStringList listingOrder;
    const auto listing = files.listDirectory(desktop(), {});
    ASSERT_TRUE(listing);
    for (const auto& entry : *listing) {
        if (!entry.name.contains("old")) {
            listingOrder << entry.name;
        }
    }

    EXPECT_EQ(names(listRecentReports(files, 20, desktop())),
              listingOrder + QStringList{"NorvaneTraceRoute_old.html"});
    const auto firstTraceRoute =
        *std::find_if(listingOrder.begin(), listingOrder.end(),
                      [](const QString& n) { return n.contains("Trace"); });
    EXPECT_EQ(latestReport(files, ScriptCatalog::traceRoute, desktop())->fileName(),
              firstTraceRoute);
}

TEST_F(ReportsTest, WhatCountsAsAReport) {
    const std::pair<const char*, bool> cases[] = {
        {"NorvaneTraceRoute_a.html", true},
        {"NorvaneTraceRoute_.html", true},
        {"NorvaneMacClientReach_b.c.html", true},
        {"NorvaneTraceRoute_d.HTML", false},
        {"NorvaneTraceRoute_e.htm", false},
        {"NorvaneTraceRoute_f.html.txt", false},
        {"NorvaneTraceRoute_g", false},
        {".NorvaneTraceRoute_h.html", false},
        {"NorvaneNetMonitor.html", false},
        {"norvanenetmonitor_i.html", false},
        {"Notes.html", false},
    };
    QStringList expected;
    for (const auto& [name, counts] : cases) {
        report(name);
        if (counts) {
            expected << name;
        }
    }
    home.write("Desktop/Old/NorvaneTraceRoute_in-a-subfolder.html");
    // A folder named like a report is none, even with a report inside.
    home.write("Desktop/NorvaneNetMonitor_folder.html/NorvaneNetMonitor_inside.html");
    // A link is the file it names, as the user made it.
    QFile::link(home.filePath("Desktop/NorvaneTraceRoute_a.html"),
                home.filePath("Desktop/NorvaneTraceRoute_link.html"));
    expected << "NorvaneTraceRoute_link.html";

    QStringList listed = names(listRecentReports(files, 20, desktop()));
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(latestReport(files, ScriptCatalog::networkMonitor, desktop()));
}

TEST_F(ReportsTest, UnreadableDateCountsAsTheDistantPast) {
    EXPECT_EQ(distantPast(), QDateTime::fromString("0001-01-01T00:00:00Z", Qt::ISODate));
    report("NorvaneTraceRoute_readable.html", 0);
    QDir().mkpath(desktop());
    QFile::link(home.filePath("nowhere"), home.filePath("Desktop/NorvaneTraceRoute_gone.html"));

    const auto entries = refreshedDesktopReports(files, defaultReportSortOrder()).recent;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].url.fileName(), "NorvaneTraceRoute_readable.html");
    EXPECT_EQ(entries[1].url.fileName(), "NorvaneTraceRoute_gone.html");
    EXPECT_EQ(entries[1].modificationDate, distantPast());
    EXPECT_EQ(latestReport(files, ScriptCatalog::traceRoute, desktop())->fileName(),
              "NorvaneTraceRoute_readable.html");
}

TEST_F(ReportsTest, MissingFolderHasNoReports) {
    EXPECT_TRUE(listRecentReports(files, 20, desktop()).empty());
    EXPECT_TRUE(refreshedDesktopReports(files, defaultReportSortOrder()).recent.empty());
    EXPECT_FALSE(latestReport(files, ScriptCatalog::traceRoute, desktop()));
    EXPECT_EQ(refreshedDesktopReports(files, defaultReportSortOrder()), DesktopReports{});
    RecordingWorkspace workspace;
    openLatestReport(files, workspace, ScriptCatalog::traceRoute);
    EXPECT_TRUE(workspace.opened.empty());
}

// A Desktop that cannot be listed, even by root (the tests run as root, for whom a folder without
// permissions is still readable): no reports, nothing newest, nothing opened.
TEST_F(ReportsTest, UnlistableDesktopHasNoReports) {
    struct Case {
        const char* name;
        std::function<void(TempHome&)> make;
    };
    const Case cases[] = {
        {"a regular file", [](TempHome& h) { h.write("Desktop", "not a folder"); }},
        {"a dangling link",
         [](TempHome& h) { QFile::link(h.filePath("gone"), h.filePath("Desktop")); }},
        {"a link to itself",
         [](TempHome& h) { QFile::link(h.filePath("Desktop"), h.filePath("Desktop")); }},
    };
    for (const auto& c : cases) {
        TempHome other;
        c.make(other);
        other.write("NorvaneTraceRoute_beside.html");  // in the home folder, not on the Desktop
        const QString desktop = reportsDirectory(files);
        ASSERT_EQ(desktop, other.filePath("Desktop")) << c.name;
        EXPECT_FALSE(files.listDirectory(desktop, {})) << c.name;
        EXPECT_TRUE(listRecentReports(files, 20, desktop).empty()) << c.name;
        EXPECT_TRUE(refreshedDesktopReports(files, defaultReportSortOrder()).recent.empty())
            << c.name;
        EXPECT_FALSE(latestReport(files, ScriptCatalog::traceRoute, desktop)) << c.name;
        EXPECT_EQ(refreshedDesktopReports(files, defaultReportSortOrder()).presence,
                  ReportPresence{})
            << c.name;
        RecordingWorkspace workspace;
        openLatestReport(files, workspace, ScriptCatalog::traceRoute);
        EXPECT_TRUE(workspace.opened.empty()) << c.name;
    }
}

// 10,000 files, 60 of them reports spread among the others: the 20 newest reports, and each
// diagnostic's newest.
TEST_F(ReportsTest, TenThousandFilesOnTheDesktop) {
    QStringList newestFirst;
    for (int i = 0; i < 10'000; ++i) {
        if (i % 166 == 0 && newestFirst.size() < 60) {
            const QString name = reportPrefix(allScripts[std::size_t(newestFirst.size()) % 3]) +
                                 QString::number(i) + ".html";
            report(name, i);
            newestFirst.prepend(name);
        } else {
            report(QStringLiteral("Screenshot %1.png").arg(i), i);
        }
    }
    ASSERT_EQ(newestFirst.size(), 60);
    ASSERT_EQ(files.listDirectory(desktop(), {})->size(), 10'000u);

    EXPECT_EQ(names(listRecentReports(files, 20, desktop())), newestFirst.mid(0, 20));
    const auto table = refreshedDesktopReports(files, defaultReportSortOrder()).recent;
    ASSERT_EQ(table.size(), 20u);
    EXPECT_EQ(table.front().url.fileName(), newestFirst.front());
    EXPECT_EQ(table.back().url.fileName(), newestFirst[19]);
    for (std::size_t i = 0; i < 3; ++i) {
        // Report k (newest first) belongs to allScripts[(59 - k) % 3].
        const auto newest = latestReport(files, allScripts[(59 - i) % 3], desktop());
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->fileName(), newestFirst[int(i)]);
    }
}

TEST_F(ReportsTest, NamesFilteredBeforeDatesAndEachDateReadOnce) {
    for (int i = 0; i < 50; ++i) {
        report(QStringLiteral("photo-%1.html").arg(i));
    }
    const QStringList reports{report("NorvaneTraceRoute_1.html", 1),
                              report("NorvaneNetMonitor_2.html", 2),
                              report("NorvaneMacClientReach_3.html", 3)};
    CountingFiles counting;
    EXPECT_EQ(refreshedDesktopReports(counting, defaultReportSortOrder()).recent.size(), 3u);
    EXPECT_EQ(counting.dateReads,
              (std::map<QString, int>{{reports[0], 1}, {reports[1], 1}, {reports[2], 1}}));
}

TEST_F(ReportsTest, OpenLatestReportOfOneDiagnostic) {
    report("NorvaneTraceRoute_old.html", 1);
    const QString newest = report("NorvaneTraceRoute_new.html", 2);
    report("NorvaneNetMonitor_newer.html", 3);
    RecordingWorkspace workspace;
    openLatestReport(files, workspace, ScriptCatalog::traceRoute);
    openLatestReport(files, workspace, ScriptCatalog::connectorReach);
    EXPECT_EQ(workspace.opened, std::vector<QUrl>{QUrl::fromLocalFile(newest)});
}

TEST_F(ReportsTest, TrashMovesTheReportIntoTheFreedesktopTrash) {
    for (bool dataFolderExists : {true, false}) {
        TempHome other;  // a fresh home for each case
        const QString name = "NorvaneTraceRoute_x.html";
        const QString path = other.write("Desktop/" + name);
        if (dataFolderExists) {
            QDir().mkpath(other.filePath(".local/share"));
        }
        QTemporaryDir elsewhere;  // Qt's fallback would drop the file here
        const QString previous = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());

        EXPECT_TRUE(trashReport(files, QUrl::fromLocalFile(path))) << dataFolderExists;
        QDir::setCurrent(previous);
        EXPECT_FALSE(QFile::exists(path)) << dataFolderExists;
        EXPECT_TRUE(QFile::exists(other.filePath(".local/share/Trash/files/" + name)))
            << dataFolderExists;
        EXPECT_TRUE(QFile::exists(other.filePath(".local/share/Trash/info/" + name + ".trashinfo")))
            << dataFolderExists;
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << dataFolderExists;
        EXPECT_TRUE(refreshedDesktopReports(files, defaultReportSortOrder()).recent.empty());

        EXPECT_FALSE(trashReport(files, QUrl::fromLocalFile(path))) << "already gone";
    }
}

// Where the home Trash cannot be made, the report stays where it was and nothing is made outside
// the Trash, neither in the current folder nor anywhere else.
TEST_F(ReportsTest, TrashThatCannotBeMadeLeavesEverythingInPlace) {
    struct Case {
        const char* name;
        std::function<bool(TempHome&)> spoil;  // false: the case means nothing here
    };
    const Case cases[] = {
        {"the Trash is a file",
         [](TempHome& h) { return !h.write(".local/share/Trash").isEmpty(); }},
        {"its info folder is a file",
         [](TempHome& h) {
             return QDir().mkpath(h.filePath(".local/share/Trash/files")) &&
                    !h.write(".local/share/Trash/info").isEmpty();
         }},
        {"the data folder is read-only",
         [](TempHome& h) {
             const QString share = h.filePath(".local/share");
             QDir().mkpath(share);
             QFile::setPermissions(share, QFile::ReadOwner | QFile::ExeOwner);
             // Whoever may write there all the same (root) cannot show this case.
             const bool writable = QDir().mkdir(share + "/probe");
             QDir().rmdir(share + "/probe");
             return !writable;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome other;
        const QString path = other.write("Desktop/NorvaneTraceRoute_x.html", "<html>");
        if (!c.spoil(other)) {
            continue;
        }
        QTemporaryDir elsewhere;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        EXPECT_FALSE(trashReport(files, QUrl::fromLocalFile(path)));
        QDir::setCurrent(previous);
        QFile::setPermissions(other.filePath(".local/share"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        EXPECT_TRUE(QDir(other.filePath(".local/share/Trash/files")).isEmpty());
        EXPECT_EQ(
            QDir(other.filePath("Desktop")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{"NorvaneTraceRoute_x.html"});
    }
}

// A folder named like a report is not one: it is not listed, and Trash leaves it in place.
TEST_F(ReportsTest, TrashLeavesAFolderWhereItIs) {
    const QString folder = desktop() + "/NorvaneTraceRoute_x.html";
    home.write("Desktop/NorvaneTraceRoute_x.html/notes.txt", "mine");
    EXPECT_TRUE(refreshedDesktopReports(files, defaultReportSortOrder()).recent.empty());
    EXPECT_FALSE(trashReport(files, QUrl::fromLocalFile(folder)));
    EXPECT_TRUE(QFile::exists(folder + "/notes.txt"));
    EXPECT_TRUE(QDir(home.filePath(".local/share/Trash/files"))
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                    .isEmpty());
}

// Each report in the Trash has its own name and its own record of where it came from.
TEST_F(ReportsTest, TrashKeepsEachReportOfTheSameName) {
    const QString name = "NorvaneNetMonitor_a.html";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(trashReport(files, QUrl::fromLocalFile(report(name, i))));
    }
    const QString trash = home.filePath(".local/share/Trash/");
    EXPECT_EQ(QDir(trash + "files").entryList(QDir::Files, QDir::Name),
              QStringList({"NorvaneNetMonitor_a.2.html", "NorvaneNetMonitor_a.html"}));
    QFile record(trash + "info/NorvaneNetMonitor_a.2.html.trashinfo");
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = record.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Trash Info]");
    EXPECT_EQ(lines[1], "Path=" + QFile::encodeName(desktop() + "/" + name).toPercentEncoding("/"));
    EXPECT_TRUE(QDateTime::fromString(QString(lines[2].mid(13)), "yyyy-MM-ddTHH:mm:ss").isValid())
        << lines[2].toStdString();
}

// A report whose name is not UTF-8 is listed with its own date, and its path still names the
// file: it can be moved to the Trash.
TEST_F(ReportsTest, ReportNamedInBytesThatAreNotUtf8) {
    QDir().mkpath(desktop());
    const QByteArray desktopBytes = QFile::encodeName(desktop());
    const QByteArray bytes = desktopBytes + "/NorvaneTraceRoute_caf\xE9.html";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const timespec times[2] = {{someTime, 0}, {someTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, bytes.constData(), times, 0), 0);

    const auto entries = refreshedDesktopReports(files, defaultReportSortOrder()).recent;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].script, ScriptCatalog::traceRoute);
    EXPECT_EQ(entries[0].modificationDate, QDateTime::fromSecsSinceEpoch(someTime, Qt::UTC));
    EXPECT_TRUE(trashReport(files, entries[0].url));
    EXPECT_NE(::access(bytes.constData(), F_OK), 0);
    const QByteArray inTrash = QFile::encodeName(home.filePath(".local/share/Trash/files/")) +
                               "NorvaneTraceRoute_caf\xE9.html";
    EXPECT_EQ(::access(inTrash.constData(), F_OK), 0);
    // The record's name is in bytes too: read it by them.
    const QByteArray recordPath = QFile::encodeName(home.filePath(".local/share/Trash/info/")) +
                                  "NorvaneTraceRoute_caf\xE9.html.trashinfo";
    const int recordFd = ::open(recordPath.constData(), O_RDONLY);
    ASSERT_GE(recordFd, 0);
    char text[4096] = {};
    const ssize_t n = ::read(recordFd, text, sizeof text - 1);
    ::close(recordFd);
    EXPECT_TRUE(QByteArray(text, n > 0 ? n : 0).contains("/NorvaneTraceRoute_caf%E9.html\n"));
}

TEST(ReportEntry, SortOrderIsStableByItsKeys) {
    const QDateTime early = QDateTime::fromSecsSinceEpoch(someTime, Qt::UTC);
    const QDateTime late = early.addSecs(60);
    auto entry = [](const char* name, std::optional<ScriptCatalog> script, QDateTime date) {
        return ReportEntry{QUrl::fromLocalFile(QString("/d/") + name), script, date};
    };
    const std::vector<ReportEntry> entries{
        entry("u", std::nullopt, late),
        entry("t1", ScriptCatalog::traceRoute, early),
        entry("c", ScriptCatalog::connectorReach, early),
        entry("t2", ScriptCatalog::traceRoute, late),
        entry("n", ScriptCatalog::networkMonitor, late),
    };
    EXPECT_EQ(entries[0].typeLabel(), "Unknown");
    const std::pair<ReportSortOrder, QStringList> cases[] = {
        {defaultReportSortOrder(), {"u", "t2", "n", "t1", "c"}},
        {{{ReportSortKey::Key::modificationDate, true}}, {"t1", "c", "u", "t2", "n"}},
        {{{ReportSortKey::Key::typeLabel, true}}, {"c", "n", "t1", "t2", "u"}},
        {{{ReportSortKey::Key::typeLabel, false}, {ReportSortKey::Key::modificationDate, false}},
         {"u", "t2", "t1", "n", "c"}},
        {{}, {"u", "t1", "c", "t2", "n"}},
    };
    for (const auto& [order, expected] : cases) {
        auto sorted = entries;
        sortReports(sorted, order);
        QStringList got;
        for (const auto& e : sorted) {
            got << e.url.fileName();
        }
        EXPECT_EQ(got, expected) << expected.join(",").toStdString();
    }
}

// The window's refresh: the table and whether each diagnostic has a report, from one listing. A
// diagnostic whose only report is older than the table's 20 still has one.
TEST_F(ReportsTest, DesktopReportsFromOneListing) {
    report("NorvaneNetMonitor_old.html", -100);
    for (int i = 0; i < 22; ++i) {
        report(QStringLiteral("NorvaneTraceRoute_%1.html").arg(i), i);
    }
    report("NorvaneMacClientReach.txt", 50);  // not a report

    CountingFiles counting;
    const auto shown = refreshedDesktopReports(counting, defaultReportSortOrder());
    EXPECT_EQ(counting.listings, 1);
    ASSERT_EQ(shown.recent.size(), 20u);  // Trace Route 21 down to 2: the old one is cut
    EXPECT_EQ(shown.recent.front().url.fileName(), "NorvaneTraceRoute_21.html");
    EXPECT_EQ(shown.recent.back().url.fileName(), "NorvaneTraceRoute_2.html");
    const ReportPresence expected{false, true, true};
    EXPECT_EQ(shown.presence, expected);
    for (ScriptCatalog script : allScripts) {
        EXPECT_EQ(shown.presence[std::size_t(script)],
                  latestReport(files, script, desktop()).has_value());
    }

    // Names decide what is a report before any date is read.
    EXPECT_EQ(counting.dateReads.count(desktop() + "/NorvaneMacClientReach.txt"), 0u);
}

}  // namespace
}  // namespace nmt
