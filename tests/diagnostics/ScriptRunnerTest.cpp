// The runner on real child processes: small zsh scripts in a temporary home folder, the Linux
// adapters, and the Qt event loop as the main queue.

#include "diagnostics/ScriptRunner.h"

#include "diagnostics/DiagnosticRunners.h"

#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "support/RunStates.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>

namespace nmt {
namespace {

using testing::TempHome;

// Lives as long as the process: children's platform threads post to its main queue until they
// end, which may be after a test is over.
platform::Dispatcher& mainDispatcher() {
    static auto* dispatcher = new platform::ThreadDispatcher;
    return *dispatcher;
}

// Runs the event loop until the condition holds; false after a generous deadline.
bool spinUntil(const std::function<bool()>& condition,
               std::chrono::seconds patience = std::chrono::seconds(60)) {
    QDeadlineTimer deadline(patience);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return true;
}

bool isAlive(pid_t pid) {
    if (::kill(pid, 0) != 0) {
        return false;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // An exited process that nobody has reaped yet is not running.
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName < 0 || line.mid(afterName + 2, 1) != "Z";
}

// Processes whose parent is this one, zombies included.
int childrenOfThisProcess() {
    int children = 0;
    for (const QString& pid : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        children += fields.size() > 1 && fields[1].toInt() == ::getpid();
    }
    return children;
}

class ScriptRunnerTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptRunner> makeRunner() {
        return ScriptRunner::create({processes, files, mainDispatcher()}, home.filePath("scripts"));
    }

    QString writeScript(ScriptCatalog script, const QByteArray& body,
                        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner) {
        return home.write("scripts/" + scriptFileName(script), body, permissions);
    }

    static bool completed(const ScriptRunner& runner) {
        return std::holds_alternative<RunState::Completed>(runner.state().value);
    }

    std::vector<pid_t> writtenPids() const { return home.pidsWritten(); }

    bool allGone(const std::vector<pid_t>& pids) {
        return spinUntil([&] { return std::none_of(pids.begin(), pids.end(), isAlive); },
                         std::chrono::seconds(60));
    }

    TempHome home;
    platform::LinuxProcesses processes;
    platform::LinuxFiles files;
};

TEST_F(ScriptRunnerTest, StandardOutputAndErrorInterleaveInPipeOrder) {
    writeScript(ScriptCatalog::connectorReach,
                "print out1\nprint -u2 err1\nprint out2\nprint -u2 err2\nprint -n end\n");
    auto runner = makeRunner();
    QString appended;
    int resets = 0;
    QObject::connect(runner.get(), &ScriptRunner::logBufferAppended,
                     [&](const QString& text) { appended += text; });
    QObject::connect(runner.get(), &ScriptRunner::logBufferReset, [&] { ++resets; });

    runner->run(ScriptCatalog::connectorReach, {});
    EXPECT_EQ(runner->state(), runningState(ScriptCatalog::connectorReach));
    ASSERT_TRUE(spinUntil([&] { return completed(*runner); }));

    EXPECT_EQ(runner->state(), completedState(ScriptCatalog::connectorReach, 0));
    EXPECT_EQ(runner->logBuffer().toString(), "out1\nerr1\nout2\nerr2\nend");
    EXPECT_EQ(appended, runner->logBuffer().toString());
    EXPECT_EQ(resets, 1);
}

// Once a run has completed, its pipe, exit watch and watcher thread are gone.
TEST_F(ScriptRunnerTest, LeavesNoDescriptorOrThreadBehind) {
    writeScript(ScriptCatalog::traceRoute, "print hello\n");
    auto runner = makeRunner();
    auto runToCompletion = [&] {
        runner->run(ScriptCatalog::traceRoute, {});
        return spinUntil([&] { return completed(*runner); });
    };
    auto count = [](const char* folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    ASSERT_TRUE(runToCompletion());  // whatever is made once, on first use, exists from here on
    const auto descriptors = count("/proc/self/fd");
    const auto threads = count("/proc/self/task");
    ASSERT_TRUE(runToCompletion());
    EXPECT_EQ(count("/proc/self/fd"), descriptors);
    EXPECT_EQ(count("/proc/self/task"), threads);
}

// Runs started and cancelled one after the other, some before the script has even printed,
// leave no process, descriptor or thread behind.
TEST_F(ScriptRunnerTest, ManyRunsCancelledInARowLeaveNothingBehind) {
    writeScript(ScriptCatalog::traceRoute,
                "print $$ >> ~/pids\nsleep 1000 &\nprint $! >> ~/pids\nprint ready\nwait\n");
    auto runner = makeRunner();
    auto count = [](const char* folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    auto runAndCancel = [&](bool afterOutput) {
        runner->run(ScriptCatalog::traceRoute, {});
        if (afterOutput) {
            spinUntil([&] { return runner->logBuffer().toString().contains("ready"); });
        }
        runner->cancel();
        return spinUntil([&] { return completed(*runner); });
    };
    ASSERT_TRUE(runAndCancel(true));  // whatever is made once, on first use, exists from here on
    const auto descriptors = count("/proc/self/fd");
    const auto threads = count("/proc/self/task");
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(runAndCancel(i % 2 == 0)) << i;
    }
    EXPECT_EQ(count("/proc/self/fd"), descriptors);
    EXPECT_EQ(count("/proc/self/task"), threads);
    // Scripts cancelled before they ran wrote nothing; every one that did is gone with its child.
    const auto pids = writtenPids();
    EXPECT_GE(pids.size(), 2u * 16);
    EXPECT_TRUE(allGone(pids));
    EXPECT_EQ(childrenOfThisProcess(), 0);
}

TEST_F(ScriptRunnerTest, SilentScriptExitingThree) {
    writeScript(ScriptCatalog::traceRoute, "exit 3\n");
    auto runner = makeRunner();
    runner->run(ScriptCatalog::traceRoute, {});
    ASSERT_TRUE(spinUntil([&] { return completed(*runner); }));
    EXPECT_EQ(runner->state(), completedState(ScriptCatalog::traceRoute, 3));
    EXPECT_EQ(runner->logBuffer().toString(), "");
}

TEST_F(ScriptRunnerTest, EnvironmentArgumentsAndWorkingDirectory) {
    const QByteArray path = qgetenv("PATH");
    qputenv("TERM", "xterm-256color");
    qputenv("NMT_CITY", "caf\xE9");  // not UTF-8: it must arrive as it is
    writeScript(ScriptCatalog::networkMonitor,
                "print -r -- \"$PATH\"\nprint -r -- \"$TERM\"\nprint -r -- \"$HOME\"\n"
                "pwd -P\nprint -rl -- \"$@\"\nprint -rn -- \"$NMT_CITY\" > ~/city\n");
    auto runner = makeRunner();
    runner->run(ScriptCatalog::networkMonitor, {"--duration", "15", "two words", "$HOME"});
    ASSERT_TRUE(spinUntil([&] { return completed(*runner); }));
    EXPECT_EQ(runner->logBuffer().toString().split('\n'),
              QStringList({QString::fromLocal8Bit(path), "dumb", home.path(),
                           QDir(home.path()).canonicalPath(), "--duration", "15", "two words",
                           "$HOME", ""}));
    QFile city(home.filePath("city"));
    ASSERT_TRUE(city.open(QIODevice::ReadOnly));
    EXPECT_EQ(city.readAll(), QByteArray("caf\xE9"));
    qunsetenv("NMT_CITY");
}

TEST_F(ScriptRunnerTest, OutputDecodedAcrossReads) {
    struct Case {
        const char* name;
        QByteArray script;
        QString expected;
    };
    const QChar bad(0xFFFD);
    const Case cases[] = {
        {"a bullet split across two writes", "printf '\\xe2\\x97'\nsleep 0.2\nprintf '\\x8f\\n'\n",
         QString(QChar(0x25CF)) + "\n"},
        {"invalid bytes, then a sequence cut by the end",
         "printf 'a\\xffb\\n'\nsleep 0.1\nprintf 'x\\xe2\\x97'\n",
         QString("a") + bad + "b\nx" + bad + bad},
    };
    for (const auto& c : cases) {
        writeScript(ScriptCatalog::connectorReach, c.script);
        auto runner = makeRunner();
        runner->run(ScriptCatalog::connectorReach, {});
        ASSERT_TRUE(spinUntil([&] { return completed(*runner); })) << c.name;
        EXPECT_EQ(runner->logBuffer().toString(), c.expected) << c.name;
    }
}

// Cancel reaches the script and everything it started; the run ends as completed with the status
// the platform reports for the script.
TEST_F(ScriptRunnerTest, CancelStopsTheWholeDiagnostic) {
    struct Case {
        const char* name;
        QByteArray script;
        std::int32_t exitCode;
        QString output;
    };
    const Case cases[] = {
        {"a script that ignores nothing", "print $$ > ~/pids\nprint ready\nwhile :; do :; done\n",
         SIGTERM, "ready\n"},
        {"a script waiting on a long sleep",
         "print $$ > ~/pids\nsleep 1000 &\nprint $! >> ~/pids\nprint ready\nwait\n", SIGTERM,
         "ready\n"},
        {"a grandchild that ignores the request and holds the pipe",
         "print $$ > ~/pids\n(trap '' TERM; exec sleep 1000) &\nprint $! >> ~/pids\n"
         "print ready\nwait\n",
         SIGTERM, "ready\n"},
        // "ready" only once the child's trap is set: on a busy machine the request could come
        // before it.
        {"a script that waits for its child to stop on the request",
         "print $$ > ~/pids\n"
         "(trap 'print -u2 child stopped; exit 0' TERM; : > ~/trapped; while :; do sleep 0.05; "
         "done) &\n"
         "print $! >> ~/pids\ntrap 'wait; print main done; exit 7' TERM\n"
         "while [[ ! -e ~/trapped ]]; do sleep 0.01; done\nprint ready\nwait\n",
         7, "ready\nchild stopped\nmain done\n"},
    };
    for (const auto& c : cases) {
        writeScript(ScriptCatalog::networkMonitor, c.script);
        auto runner = makeRunner();
        runner->run(ScriptCatalog::networkMonitor, {"--indefinite"});
        ASSERT_TRUE(spinUntil([&] { return runner->logBuffer().toString().contains("ready"); }))
            << c.name;
        runner->cancel();
        EXPECT_TRUE(runner->state().isRunning()) << c.name;  // until the child is seen to exit
        ASSERT_TRUE(spinUntil([&] { return completed(*runner); })) << c.name;
        EXPECT_EQ(runner->state(), completedState(ScriptCatalog::networkMonitor, c.exitCode))
            << c.name;
        EXPECT_EQ(runner->logBuffer().toString(), c.output) << c.name;
        EXPECT_TRUE(allGone(writtenPids())) << c.name;
    }
}

// The child is stopped and its watcher thread joined before the runner's destructor returns.
TEST_F(ScriptRunnerTest, DestroyingTheRunnerTerminatesItsChild) {
    writeScript(ScriptCatalog::traceRoute,
                "print $$ > ~/pids\nsleep 1000 &\nprint $! >> ~/pids\nprint ready\nwait\n");
    auto runner = makeRunner();
    auto threads = [] {
        return QDir("/proc/self/task").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    runner->run(ScriptCatalog::traceRoute, {});
    ASSERT_TRUE(spinUntil([&] { return runner->logBuffer().toString().contains("ready"); }));
    const auto whileRunning = threads();
    runner.reset();
    EXPECT_EQ(threads(), whileRunning - 1);  // its watcher
    const auto pids = writtenPids();
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_TRUE(allGone(pids));
}

TEST_F(ScriptRunnerTest, MissingOrNotExecutableScriptKeepsThePreviousOutput) {
    writeScript(ScriptCatalog::traceRoute, "print previous\n");
    writeScript(ScriptCatalog::networkMonitor, "print never\n",
                QFile::ReadOwner | QFile::WriteOwner);
    home.write("scripts/" + scriptFileName(ScriptCatalog::connectorReach) + ".d/x");
    auto runner = makeRunner();
    runner->run(ScriptCatalog::traceRoute, {});
    ASSERT_TRUE(spinUntil([&] { return completed(*runner); }));

    // A missing script is not found; one that is there without its run permission is said to
    // be that, not missing.
    const QString missing =
        home.filePath("scripts/" + scriptFileName(ScriptCatalog::connectorReach));
    const QString notRunnable =
        home.filePath("scripts/" + scriptFileName(ScriptCatalog::networkMonitor));
    const std::pair<ScriptCatalog, LaunchError> cases[] = {
        {ScriptCatalog::connectorReach, {LaunchError::ScriptNotFound{missing}}},
        {ScriptCatalog::networkMonitor, {LaunchError::ScriptNotExecutable{notRunnable}}},
    };
    for (const auto& [script, error] : cases) {
        runner->run(script, {});
        EXPECT_EQ(runner->state(), failedState(script, error));
        EXPECT_EQ(runner->logBuffer(), "previous\n");
    }
    EXPECT_EQ(cases[0].second.description(), "Script not found at " + missing);
    EXPECT_EQ(cases[1].second.description(), "Script not executable at " + notRunnable);
}

// The user's zsh start-up files do not run before the script: they could redefine what the
// script's own set-up relies on. The environment still arrives as it is.
TEST_F(ScriptRunnerTest, UsersStartUpFilesDoNotRun) {
    const QByteArray hostile = "print -r -- started >> ~/ran\nprint() { builtin print forged }\n";
    home.write(".zshenv", hostile);
    home.write("zdot/.zshenv", hostile);
    qputenv("ZDOTDIR", QFile::encodeName(home.filePath("zdot")));
    writeScript(ScriptCatalog::traceRoute, "print -r -- \"clean $ZDOTDIR\"\n");
    auto runner = makeRunner();
    runner->run(ScriptCatalog::traceRoute, {});
    ASSERT_TRUE(spinUntil([&] { return completed(*runner); }));
    qunsetenv("ZDOTDIR");
    EXPECT_EQ(runner->logBuffer(), "clean " + home.filePath("zdot") + "\n");
    EXPECT_FALSE(QFile::exists(home.filePath("ran")));
}

TEST_F(ScriptRunnerTest, RefusedWhileAChildRunsWhichThenCompletes) {
    writeScript(ScriptCatalog::connectorReach,
                "print ready\nwhile [[ ! -e ~/go ]]; do sleep 0.05; done\nprint done\n");
    writeScript(ScriptCatalog::traceRoute, "print other\n");
    auto runner = makeRunner();
    runner->run(ScriptCatalog::connectorReach, {});
    ASSERT_TRUE(spinUntil([&] { return runner->logBuffer().toString() == "ready\n"; }));

    const LaunchError busy{LaunchError::AlreadyRunning{}};
    runner->run(ScriptCatalog::traceRoute, {});
    EXPECT_EQ(runner->state(), failedState(ScriptCatalog::traceRoute, busy));
    EXPECT_EQ(busy.description(), "A script is already running");
    // Still refused now that the state no longer says running: the first child goes on.
    runner->run(ScriptCatalog::connectorReach, {});
    EXPECT_EQ(runner->state(), failedState(ScriptCatalog::connectorReach, busy));

    home.write("go");
    ASSERT_TRUE(spinUntil([&] { return completed(*runner); }));
    EXPECT_EQ(runner->state(), completedState(ScriptCatalog::connectorReach, 0));
    EXPECT_EQ(runner->logBuffer().toString(), "ready\ndone\n");
}

TEST_F(ScriptRunnerTest, RunnersAreIndependent) {
    writeScript(ScriptCatalog::connectorReach,
                "print reach\nwhile [[ ! -e ~/go ]]; do sleep 0.05; done\n");
    writeScript(ScriptCatalog::traceRoute, "print trace\nexit 4\n");
    auto reach = makeRunner();
    auto trace = makeRunner();
    reach->run(ScriptCatalog::connectorReach, {});
    trace->run(ScriptCatalog::traceRoute, {});
    ASSERT_TRUE(spinUntil([&] { return completed(*trace); }));
    EXPECT_EQ(trace->state(), completedState(ScriptCatalog::traceRoute, 4));
    EXPECT_EQ(trace->logBuffer().toString(), "trace\n");
    EXPECT_TRUE(reach->state().isRunning());
    home.write("go");
    ASSERT_TRUE(spinUntil([&] { return completed(*reach); }));
    EXPECT_EQ(reach->logBuffer().toString(), "reach\n");
}

// The application's runners: one of its own per diagnostic, all on the same script folder, each
// found by its diagnostic.
TEST_F(ScriptRunnerTest, EachDiagnosticHasItsOwnRunnerOnTheSameFolder) {
    const DiagnosticRunners runners({processes, files, mainDispatcher()}, home.filePath("scripts"));
    std::set<const ScriptRunner*> distinct;
    for (ScriptCatalog script : allScripts) {
        distinct.insert(runners.runner(script).get());
        EXPECT_EQ(runners.runner(script)->scriptDirectory(), home.filePath("scripts"));
    }
    EXPECT_EQ(distinct.size(), allScripts.size());
    EXPECT_EQ(runners.reachRunner(), runners.runner(ScriptCatalog::connectorReach));
    EXPECT_EQ(runners.monitorRunner(), runners.runner(ScriptCatalog::networkMonitor));
    EXPECT_EQ(runners.traceRouteRunner(), runners.runner(ScriptCatalog::traceRoute));
    EXPECT_EQ(runners.all(), (std::vector{runners.reachRunner(), runners.monitorRunner(),
                                          runners.traceRouteRunner()}));
    // A copy shares them.
    const DiagnosticRunners copy = runners;
    EXPECT_EQ(copy.monitorRunner(), runners.monitorRunner());
}

}  // namespace
}  // namespace nmt
