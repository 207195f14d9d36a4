// The window over real threads, real child processes and a real home folder: a fixture script's
// output streams into the Output panel and its report shows in the table.

#include "debuglog/DebugLog.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/QtPrinters.h"
#include "support/RecordingWorkspace.h"
#include "support/TempHome.h"
#include "support/WaitFor.h"
#include "ui/mainwindow/DiagnosticsSection.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/OutputPanel.h"
#include "ui/mainwindow/RecentReportsSection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>

#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace nmt::testing {
namespace {

TEST(RealRun, OutputStreamsAndTheReportIsListed) {
    TempHome home;
    const QString scripts = home.filePath("scripts");
    home.write("scripts/" + scriptFileName(ScriptCatalog::traceRoute),
               "#!/bin/zsh\n"
               "for i in {1..2000}; do print \"hop $i\"; done\n"
               "print -u2 'from stderr'\n"
               "print '<done>' > \"$HOME/Desktop/NorvaneTraceRoute_fixture.html\"\n"
               "print 'finished'\n"
               "exit 3\n",
               executableByOwner);
    QDir().mkpath(home.filePath("Desktop"));

    platform::ThreadDispatcher dispatch;
    sim::SimulatedDesktop desktop;
    RecordingWorkspace workspace;
    platform::LinuxProcesses processes;
    platform::LinuxFiles files;
    auto monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        DebugLog::create(dispatch, DebugLog::defaultMaxLines, home.filePath("debug.log")));
    auto permissions = PermissionsService::create({desktop, desktop, dispatch});
    const DiagnosticRunners runners({processes, files, dispatch}, scripts);
    auto trace = runners.traceRouteRunner();
    const ui::UiEnvironment env{
        monitor, permissions, FocusPorts{desktop, desktop, dispatch, platform::windowsApp()},
        files,   workspace,   dispatch.clock(),
        dispatch};

    ui::MainWindow window(runners, env);
    window.show();
    auto* openLatest = window.diagnostics()->row(ScriptCatalog::traceRoute)->openLatestButton();
    EXPECT_FALSE(openLatest->isEnabled());
    EXPECT_TRUE(window.recentReports()->showsPlaceholder());

    window.diagnostics()->row(ScriptCatalog::traceRoute)->runButton()->click();
    ASSERT_TRUE(
        waitFor([&] { return std::holds_alternative<RunState::Completed>(trace->state().value); }));
    // The view catches up on the next pass of the event loop.
    waitFor(
        [&] {
            return !window.recentReports()->showsPlaceholder() &&
                   window.output()->logView()->toPlainText() == trace->logBuffer().toString();
        },
        30000);

    const QString shown = window.output()->logView()->toPlainText();
    EXPECT_EQ(shown, trace->logBuffer().toString());
    EXPECT_TRUE(shown.startsWith("hop 1\nhop 2\n"));
    EXPECT_TRUE(shown.contains("hop 2000\nfrom stderr\n"));
    EXPECT_TRUE(shown.endsWith("finished\n"));
    EXPECT_TRUE(window.output()->cancelButton()->isHidden());
    EXPECT_TRUE(openLatest->isEnabled());
    ASSERT_EQ(window.recentReports()->table()->model()->rowCount(), 1);
    EXPECT_EQ(window.recentReports()->table()->model()->index(0, 1).data().toString(),
              QStringLiteral("Trace Route"));
    EXPECT_TRUE(window.state().runTimes[2].lastCompleted.has_value());
}

// A Desktop that is slow to list holds only the listing's own thread: the window goes on
// handling its events meanwhile (here, the very event that lets the listing go on), and the
// result shows once it is there.
class SlowFiles final : public platform::FilesPort {
public:
    QString homeDirectory() override { return files.homeDirectory(); }
    bool isExecutableFile(const QString& path) override { return files.isExecutableFile(path); }
    std::optional<std::vector<platform::DirectoryEntry>> listDirectory(
        const QString& path, const QStringList& namePrefixes) override {
        std::unique_lock lock(mutex);
        ++listings;
        // Bounded: a listing held up forever would hang a window that lists on its own thread.
        if (!released.wait_for(lock, std::chrono::seconds(20), [&] { return go; })) {
            heldInVain = true;
        }
        return files.listDirectory(path, namePrefixes);
    }
    std::optional<QDateTime> modificationDate(const QString& path) override {
        return files.modificationDate(path);
    }
    bool trashItem(const QString& path) override { return files.trashItem(path); }

    void release() {
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        released.notify_all();
    }
    int listingsSoFar() {
        std::lock_guard lock(mutex);
        return listings;
    }

    platform::LinuxFiles files;
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    int listings = 0;
    bool heldInVain = false;
};

TEST(RealRun, ASlowDesktopListingDoesNotHoldTheWindow) {
    TempHome home;
    home.write("Desktop/NorvaneTraceRoute_slow.html", "<html>");
    platform::ThreadDispatcher dispatch;
    sim::SimulatedDesktop desktop;
    RecordingWorkspace workspace;
    platform::LinuxProcesses processes;
    SlowFiles files;
    auto monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        DebugLog::create(dispatch, DebugLog::defaultMaxLines, home.filePath("debug.log")));
    auto permissions = PermissionsService::create({desktop, desktop, dispatch});
    const DiagnosticRunners runners({processes, files, dispatch}, home.filePath("scripts"));
    const ui::UiEnvironment env{
        monitor, permissions, FocusPorts{desktop, desktop, dispatch, platform::windowsApp()},
        files,   workspace,   dispatch.clock(),
        dispatch};
    {
        ui::MainWindow window(runners, env);
        bool handled = false;
        QTimer::singleShot(0, [&] {
            handled = true;
            files.release();
        });
        window.show();  // lists the Desktop
        ASSERT_TRUE(waitFor([&] { return handled; }));
        ASSERT_TRUE(waitFor([&] { return !window.recentReports()->showsPlaceholder(); }));
        EXPECT_EQ(window.recentReports()->table()->model()->rowCount(), 1);
        EXPECT_GE(files.listingsSoFar(), 1);
    }
    std::lock_guard lock(files.mutex);
    EXPECT_FALSE(files.heldInVain) << "the listing waited for an event the window could not handle";
}

}  // namespace
}  // namespace nmt::testing
