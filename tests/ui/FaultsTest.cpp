// The window when things go wrong: a script that ignores Cancel, a script that floods output, a
// report that goes away while it is listed, and the window destroyed with work still pending.

#include "UiFixture.h"
#include "debuglog/DebugLog.h"
#include "diagnostics/Reports.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "support/RunStates.h"
#include "support/TempHome.h"
#include "support/WaitFor.h"
#include "tests/support/Desktops.h"
#include "ui/mainwindow/DiagnosticsSection.h"
#include "ui/mainwindow/OutputPanel.h"
#include "ui/mainwindow/RecentReportsSection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>

namespace nmt::testing {
namespace {

// The kB of VmRSS in /proc/self/status.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
    }
    return -1;
}

// The longest the event loop went without turning while it ran: a timer meant to fire every
// 20 ms measures the gaps between its ticks.
class LoopWatch {
public:
    LoopWatch() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, sinceTick_.restart());
            ++ticks_;
        });
        sinceTick_.start();
        timer_.start();
    }
    qint64 longestGapMs() const { return longest_; }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

// The application's shared objects over real threads, child processes and a home folder.
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        home.write("scripts/" + scriptFileName(ScriptCatalog::traceRoute),
                   "print 'hop 1'\nexit 0\n", executableByOwner);
        QDir().mkpath(home.filePath("Desktop"));
    }

    void writeScript(ScriptCatalog script, const QByteArray& body) {
        home.write("scripts/" + scriptFileName(script), body, executableByOwner);
    }
    ui::DiagnosticRow& row(ScriptCatalog script) { return *window->diagnostics()->row(script); }
    bool completed(ScriptCatalog script) {
        return std::holds_alternative<RunState::Completed>(window->runner(script)->state().value);
    }
    pid_t writtenPid() { return pid_t(QString(readAll(home.filePath("pid"))).trimmed().toInt()); }
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempHome home;
    platform::ThreadDispatcher dispatch;
    sim::SimulatedDesktop desktop;
    RecordingWorkspace workspace;
    platform::LinuxProcesses processes;
    platform::LinuxFiles files;
    std::shared_ptr<SessionMonitor> monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        DebugLog::create(dispatch, DebugLog::defaultMaxLines, home.filePath("debug.log")));
    std::shared_ptr<PermissionsService> permissions =
        PermissionsService::create({desktop, desktop, dispatch});
    DiagnosticRunners runners{{processes, files, dispatch}, home.filePath("scripts")};
    std::shared_ptr<ScriptRunner> reach = runners.reachRunner(),
                                  netMonitor = runners.monitorRunner(),
                                  trace = runners.traceRouteRunner();
    ui::UiEnvironment env{
        monitor, permissions, FocusPorts{desktop, desktop, dispatch, platform::windowsApp()},
        files,   workspace,   dispatch.clock(),
        dispatch};
    std::unique_ptr<ui::MainWindow> window = std::make_unique<ui::MainWindow>(runners, env);
};

// Cancel asks; a script that ignores the request keeps running, the window shows it so and stays
// usable: another diagnostic starts and finishes meanwhile.
TEST_F(RealWindow, AScriptThatIgnoresCancelKeepsRunningAndTheWindowStaysUsable) {
    writeScript(ScriptCatalog::networkMonitor,
                "trap '' TERM\nprint $$ > ~/pid\nprint ready\nwhile :; do sleep 0.05; done\n");
    window->show();
    row(ScriptCatalog::networkMonitor).runButton()->click();
    ASSERT_TRUE(waitFor([&] { return netMonitor->logBuffer().toString().contains("ready"); }));
    const pid_t stubborn = writtenPid();
    ASSERT_GT(stubborn, 0);

    QPushButton* cancel = window->output()->cancelButton();
    cancel->click();
    LoopWatch loop;
    // A user's press, delivered by the event loop like a real one.
    QMetaObject::invokeMethod(
        row(ScriptCatalog::traceRoute).runButton(),
        [&] { row(ScriptCatalog::traceRoute).runButton()->click(); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return completed(ScriptCatalog::traceRoute); }));
    waitFor([] { return false; }, 1000);  // the request had a second to work

    EXPECT_TRUE(netMonitor->state().isRunning());
    EXPECT_EQ(::kill(stubborn, 0), 0);
    EXPECT_EQ(trace->logBuffer().toString(), "hop 1\n");
    // The event loop kept turning; only a loop held for good fails, however busy the machine.
    EXPECT_GE(loop.ticks(), 2);
    EXPECT_LT(loop.longestGapMs(), 10000);
    // The panel is back on the run that still goes on, with Cancel, which still only asks.
    EXPECT_EQ(window->activeRunner(), netMonitor);
    EXPECT_FALSE(cancel->isHidden());
    cancel->click();
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(netMonitor->state().isRunning());

    ::kill(-stubborn, SIGKILL);
    ASSERT_TRUE(waitFor([&] { return completed(ScriptCatalog::networkMonitor); }));
    EXPECT_EQ(netMonitor->state(), completedState(ScriptCatalog::networkMonitor, SIGKILL));
    waitFor([&] { return cancel->isHidden(); }, 30000);
    EXPECT_TRUE(cancel->isHidden());
}

// Ten seconds of output as fast as the script can print it: the event loop keeps turning, the
// panel shows all of it at the end, and memory grows with the text, not beyond.
TEST_F(RealWindow, FloodOfOutputForTenSeconds) {
    writeScript(ScriptCatalog::networkMonitor,
                "zmodload zsh/datetime\nend=$(( EPOCHREALTIME + 10 ))\nn=0\n"
                "while (( EPOCHREALTIME < end )); do\n"
                "  print \"probe $n  203.0.113.7 ok  rtt 12.3 ms  loss 0 %\"; (( n++ ))\ndone\n");
    window->show();
    waitFor([] { return false; }, 200);  // settled, so that only the run adds memory
    const qint64 before = residentKb();

    LoopWatch loop;
    QEventLoop untilDone;
    QObject::connect(netMonitor.get(), &ScriptRunner::stateChanged, &untilDone, [&] {
        if (!netMonitor->state().isRunning()) {
            untilDone.quit();
        }
    });
    QTimer::singleShot(300000, &untilDone, &QEventLoop::quit);  // should the script never end
    row(ScriptCatalog::networkMonitor).runButton()->click();
    untilDone.exec();
    ASSERT_TRUE(completed(ScriptCatalog::networkMonitor));

    const qsizetype characters = netMonitor->logBuffer().size();
    // The view may still be catching up, a slice a turn; the deadline only catches a hang.
    ASSERT_TRUE(waitFor([&] { return window->output()->upToDate(); }, 120000));
    const qint64 grown = residentKb() - before;
    std::printf(
        "flood: %lld characters, event loop at most %lld ms without turning, %lld kB more "
        "memory\n",
        static_cast<long long>(characters), static_cast<long long>(loop.longestGapMs()),
        static_cast<long long>(grown));

    EXPECT_GT(characters, 1'000'000);  // it did flood
    EXPECT_TRUE(netMonitor->logBuffer().toString().endsWith(" ms  loss 0 %\n"));
    // All of it shown, in the order of the buffer.
    const QString text = window->output()->logView()->toPlainText();
    EXPECT_EQ(text.size(), characters);
    EXPECT_TRUE(text == netMonitor->logBuffer().toString());
    // The event loop went on turning; how long its gaps were is a benchmark's figure.
    EXPECT_GT(loop.ticks(), 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The log holds two bytes a character and the panel's document a copy with its line
    // structures; a sanitizer keeps freed memory aside, so only the plain build checks this.
    EXPECT_LT(grown * 1024, 12 * qint64(characters) + 64 * 1024 * 1024);
#endif
}

// A report removed behind the window's back: Open asks for the file and nothing else happens,
// Trash fails without harm, and the refresh that follows drops the row.
TEST(VanishedReport, OpenDoesNoHarmTrashFailsTheRowGoes) {
    UiFixture fx;
    TempHome home;
    platform::LinuxFiles files;
    const ui::UiEnvironment env{
        fx.monitor,
        fx.permissions,
        FocusPorts{fx.desktop, fx.desktop, fx.dispatch, platform::windowsApp()},
        files,
        fx.workspace,
        fx.dispatch,
        fx.dispatch};
    const QString gone = home.write("Desktop/NorvaneTraceRoute_gone.html", "<html>");
    setModificationTime(gone, 1'767'000'000 + 60);
    setModificationTime(home.write("Desktop/NorvaneNetMonitor_kept.html", "<html>"), 1'767'000'000);
    ui::MainWindow window(fx.runners, env);
    window.show();
    fx.settle();
    ui::RecentReportsSection& reports = *window.recentReports();
    ASSERT_EQ(reports.table()->model()->rowCount(), 2);
    ASSERT_EQ(reports.table()->model()->index(0, 1).data().toString(), "Trace Route");
    auto* openLatest = window.diagnostics()->row(ScriptCatalog::traceRoute)->openLatestButton();
    ASSERT_TRUE(openLatest->isEnabled());

    ASSERT_TRUE(QFile::remove(gone));
    const auto buttons = reports.actions(0)->findChildren<QToolButton*>();
    fx.workspace.opened.clear();
    buttons[0]->click();  // Open
    fx.settle();
    EXPECT_EQ(fx.workspace.opened, std::vector<QUrl>{QUrl::fromLocalFile(gone)});
    EXPECT_FALSE(QFile::exists(gone));
    openLatest->click();  // finds no Trace Route report any more: asks for nothing
    fx.settle();
    EXPECT_EQ(fx.workspace.opened.size(), 1u);

    EXPECT_FALSE(trashReport(files, QUrl::fromLocalFile(gone)));
    buttons[1]->click();  // Trash
    fx.settle();
    EXPECT_TRUE(QDir(home.filePath(".local/share/Trash/files")).isEmpty());
    ASSERT_EQ(reports.table()->model()->rowCount(), 1);
    EXPECT_EQ(reports.table()->model()->index(0, 1).data().toString(), "Network Monitor");
    EXPECT_FALSE(openLatest->isEnabled());
}

// Opening goes through a workspace that may fail; the window says which report and why, and the
// next open that works takes the words away again.
class FailingOpens final : public platform::WorkspacePort {
public:
    explicit FailingOpens(platform::WorkspacePort& inner) : inner_(inner) {}
    bool openURL(const QUrl& url) override { return inner_.openURL(url); }
    void openFile(const QUrl& url, std::function<void(const QString&)> done) override {
        opened.push_back(url);
        done(failure);
    }
    platform::WakeObserverToken addWakeObserver(std::function<void()> onWake) override {
        return inner_.addWakeObserver(std::move(onWake));
    }
    void removeWakeObserver(platform::WakeObserverToken token) override {
        inner_.removeWakeObserver(token);
    }

    QString failure = QStringLiteral("no application could open it");
    std::vector<QUrl> opened;

private:
    platform::WorkspacePort& inner_;
};

TEST(OpenFailure, TheWindowSaysWhichReportAndWhy) {
    UiFixture fx;
    FailingOpens workspace(fx.workspace);
    ui::UiEnvironment env = fx.env;
    const ui::UiEnvironment failing{env.sessionMonitor, env.permissions, env.focus,   env.files,
                                    workspace,          env.clock,       env.dispatch};
    fx.files.addReport("NorvaneTraceRoute_x.html", QDateTime::currentDateTimeUtc());
    ui::MainWindow window(fx.runners, failing);
    window.show();
    fx.settle();
    ui::RecentReportsSection& reports = *window.recentReports();
    EXPECT_TRUE(reports.openProblem()->isHidden());

    reports.actions(0)->findChildren<QToolButton*>()[0]->click();  // Open
    fx.settle();
    EXPECT_FALSE(reports.openProblem()->isHidden());
    EXPECT_EQ(reports.openProblem()->text(),
              "Could not open NorvaneTraceRoute_x.html: no application could open it.");

    workspace.failure.clear();
    window.diagnostics()->row(ScriptCatalog::traceRoute)->openLatestButton()->click();
    fx.settle();
    EXPECT_TRUE(reports.openProblem()->isHidden());
    workspace.failure = QStringLiteral("xdg-open failed (status 1)");
    window.diagnostics()->row(ScriptCatalog::traceRoute)->openLatestButton()->click();
    fx.settle();
    EXPECT_EQ(reports.openProblem()->text(),
              "Could not open NorvaneTraceRoute_x.html: xdg-open failed (status 1).");
    EXPECT_EQ(workspace.opened.size(), 3u);
}

// A folder named like a report is not a report: not listed, not offered to Open Latest, and
// not moved to the Trash.
TEST(FolderNamedLikeAReport, IsNeitherListedNorTrashed) {
    UiFixture fx;
    TempHome home;
    platform::LinuxFiles files;
    const ui::UiEnvironment env{
        fx.monitor,
        fx.permissions,
        FocusPorts{fx.desktop, fx.desktop, fx.dispatch, platform::windowsApp()},
        files,
        fx.workspace,
        fx.dispatch,
        fx.dispatch};
    const QString folder = home.filePath("Desktop/NorvaneTraceRoute_folder.html");
    home.write("Desktop/NorvaneTraceRoute_folder.html/kept.txt", "the user's own");
    setModificationTime(folder, 1'767'000'000 + 60);
    setModificationTime(home.write("Desktop/NorvaneNetMonitor_kept.html", "<html>"), 1'767'000'000);
    ui::MainWindow window(fx.runners, env);
    window.show();
    fx.settle();
    ui::RecentReportsSection& reports = *window.recentReports();
    ASSERT_EQ(reports.table()->model()->rowCount(), 1);
    EXPECT_EQ(reports.table()->model()->index(0, 1).data().toString(), "Network Monitor");
    EXPECT_FALSE(
        window.diagnostics()->row(ScriptCatalog::traceRoute)->openLatestButton()->isEnabled());
    EXPECT_FALSE(trashReport(files, QUrl::fromLocalFile(folder)));
    EXPECT_TRUE(QFile::exists(folder + "/kept.txt"));
}

// The window goes while a rebuild, an output flush and a refresh tick are pending, and while the
// shared objects go on changing: none of it reaches the window, and the next window works.
TEST(WindowDestroyed, WithWorkPending) {
    UiFixture fx;
    fx.monitor->start();
    fx.permissions->start();
    auto window = fx.makeWindow();
    window->show();
    fx.settle();
    window->refreshTimer().setInterval(1);

    window->diagnostics()->row(ScriptCatalog::traceRoute)->runButton()->click();
    fx.dispatch.runUntilIdle();
    const auto* launch = fx.processes.launchOf(ScriptCatalog::traceRoute);
    ASSERT_NE(launch, nullptr);
    launch->output("hop 1\n");
    fx.files.addReport("NorvaneTraceRoute_new.html", QDateTime::currentDateTimeUtc());
    fx.desktop.setDesktop(desktopWith({titled("Office PC")}));  // a new status for the next pass
    fx.dispatch.advance(std::chrono::seconds(5));  // published; the window's rebuild is queued
    QThread::msleep(5);                            // and its refresh tick due

    window.reset();
    launch->output("hop 2\n");
    launch->exit(0);
    fx.advance(std::chrono::seconds(10));
    EXPECT_EQ(fx.runners.traceRouteRunner()->state(), completedState(ScriptCatalog::traceRoute, 0));
    EXPECT_EQ(fx.runners.traceRouteRunner()->logBuffer(), "hop 1\nhop 2\n");

    auto next = fx.makeWindow();
    next->show();
    fx.settle();
    EXPECT_EQ(next->recentReports()->table()->model()->rowCount(), 1);
    EXPECT_TRUE(
        next->diagnostics()->row(ScriptCatalog::traceRoute)->openLatestButton()->isEnabled());
}

}  // namespace
}  // namespace nmt::testing
