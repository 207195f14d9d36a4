// The runner's state machine on a scripted process port and the manual dispatcher: what it asks
// the platform for, what it publishes, and the paths real processes cannot show.

#include "diagnostics/ChildEnvironment.h"
#include "diagnostics/ScriptRunner.h"

#include "platform/linux/LinuxFiles.h"
#include "support/ManualDispatcher.h"
#include "support/RunStates.h"
#include "support/TempHome.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

using testing::TempHome;

class ScriptedProcesses final : public platform::ProcessesPort {
public:
    struct Child final : platform::ChildProcess {
        explicit Child(int& terminations) : terminations(terminations) {}
        void terminate() override { ++terminations; }
        int& terminations;
    };

    platform::LaunchResult launch(const platform::ChildCommand& command,
                                  platform::ChildCallbacks callbacks) override {
        commands.push_back(command);
        if (failure) {
            return platform::LaunchFailure{*failure};
        }
        this->callbacks = std::move(callbacks);
        return std::make_unique<Child>(terminations);
    }
    platform::Environment environment() override { return own; }
    QString homeDirectory() override { return "/home/ada"; }
    QString userName() override { return "ada"; }

    platform::Environment own{{"TERM", "xterm"}, {"LANG", "C.UTF-8"}};
    std::optional<QString> failure;
    std::vector<platform::ChildCommand> commands;
    platform::ChildCallbacks callbacks;
    int terminations = 0;
};

class ScriptRunnerStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.write("scripts/" + scriptFileName(ScriptCatalog::traceRoute), {},
                   QFile::ReadOwner | QFile::ExeOwner);
        runner =
            ScriptRunner::create({processes, files, dispatch}, home.filePath("scripts/../scripts"));
        QObject::connect(runner.get(), &ScriptRunner::stateChanged,
                         [this] { states.push_back(runner->state()); });
        QObject::connect(runner.get(), &ScriptRunner::logBufferReset, [this] { ++resets; });
    }

    TempHome home;
    ScriptedProcesses processes;
    platform::LinuxFiles files;
    testing::ManualDispatcher dispatch;
    std::shared_ptr<ScriptRunner> runner;
    std::vector<RunState> states;
    int resets = 0;
};

// Without the user's start-up files ("-f"), then the script and its arguments.
TEST_F(ScriptRunnerStateTest, StartsZshWithTheScriptInTheHomeFolder) {
    runner->run(ScriptCatalog::traceRoute, {"--duration", "15"});
    ASSERT_EQ(processes.commands.size(), 1u);
    const auto& command = processes.commands.front();
    EXPECT_EQ(command.executable, "/bin/zsh");
    EXPECT_EQ(command.arguments,
              QStringList(
                  {"-f", home.filePath("scripts/norvane-mac-traceroute.zsh"), "--duration", "15"}));
    EXPECT_EQ(command.workingDirectory, home.path());
    EXPECT_EQ(command.environment, childEnvironment(processes.own, "/home/ada", "ada"));
    EXPECT_EQ(states, std::vector<RunState>{runningState(ScriptCatalog::traceRoute)});
}

TEST_F(ScriptRunnerStateTest, OutputThenExitOnTheMainQueue) {
    QStringList appended;
    QObject::connect(runner.get(), &ScriptRunner::logBufferAppended,
                     [&](const QString& text) { appended << text; });
    runner->run(ScriptCatalog::traceRoute, {});
    processes.callbacks.onOutput("one \xe2\x97");
    processes.callbacks.onOutput("\x8f");
    processes.callbacks.onExit(2, "\n");
    EXPECT_TRUE(runner->state().isRunning());  // nothing lands before the main queue runs
    dispatch.runUntilIdle();

    EXPECT_EQ(appended, QStringList({"one ", QString(QChar(0x25CF)), "\n"}));
    EXPECT_EQ(runner->logBuffer().toString(), appended.join(""));
    EXPECT_EQ(states.back(), completedState(ScriptCatalog::traceRoute, 2));
    runner->cancel();
    EXPECT_EQ(processes.terminations, 0);  // no child any more
}

TEST_F(ScriptRunnerStateTest, LaunchFailureEndsAsFailedWithAnEmptyBuffer) {
    runner->run(ScriptCatalog::traceRoute, {});
    processes.callbacks.onOutput("old");
    processes.callbacks.onExit(0, {});
    dispatch.runUntilIdle();
    states.clear();

    processes.failure = "No such file or directory";
    runner->run(ScriptCatalog::traceRoute, {});
    const LaunchError error{LaunchError::Platform{"No such file or directory"}};
    EXPECT_EQ(states, (std::vector<RunState>{runningState(ScriptCatalog::traceRoute),
                                             failedState(ScriptCatalog::traceRoute, error)}));
    EXPECT_EQ(error.description(), "No such file or directory");
    EXPECT_EQ(runner->logBuffer().toString(), "");
    EXPECT_EQ(resets, 2);

    processes.failure.reset();  // nothing is left running: the next start goes ahead
    runner->run(ScriptCatalog::traceRoute, {});
    EXPECT_EQ(states.back(), runningState(ScriptCatalog::traceRoute));
}

TEST_F(ScriptRunnerStateTest, DestroyedRunnerTerminatesItsChildAndIgnoresLateWork) {
    runner->run(ScriptCatalog::traceRoute, {});
    runner->cancel();
    EXPECT_EQ(processes.terminations, 1);
    EXPECT_TRUE(runner->state().isRunning());
    runner.reset();
    EXPECT_EQ(processes.terminations, 2);

    processes.callbacks.onOutput("late");
    processes.callbacks.onExit(15, {});
    dispatch.runUntilIdle();  // finds no runner
    EXPECT_EQ(dispatch.pendingCount(), 0u);
}

// What the child's thread holds goes with that thread: the callbacks hold neither the runner nor
// the main queue, so neither can be destroyed there.
TEST_F(ScriptRunnerStateTest, CallbacksHoldNeitherTheRunnerNorTheMainQueue) {
    const long mainHolders = dispatch.mainQueue().use_count();
    const long runnerHolders = runner.use_count();
    runner->run(ScriptCatalog::traceRoute, {});
    EXPECT_EQ(dispatch.mainQueue().use_count(), mainHolders);
    EXPECT_EQ(runner.use_count(), runnerHolders);
}

}  // namespace
}  // namespace nmt
