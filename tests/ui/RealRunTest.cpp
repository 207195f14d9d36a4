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

#include <gtest/gtest.h>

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
        files,   workspace,   dispatch.clock()};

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
                   window.output()->logView()->toPlainText() == trace->logBuffer();
        },
        30000);

    const QString shown = window.output()->logView()->toPlainText();
    EXPECT_EQ(shown, trace->logBuffer());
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

}  // namespace
}  // namespace nmt::testing
