// Child processes on Linux, with the exit watched through a pidfd and through the waiting thread
// used where the kernel gives no pidfd: output and status arrive, the terminate request reaches
// the whole group, and a handle that goes while its child runs stops the child and joins its
// watcher before it returns.

#include "platform/linux/LinuxProcesses.h"

#include "support/TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include <unistd.h>

namespace nmt::platform {
namespace {

using namespace std::chrono_literals;
using testing::TempHome;

// What the callbacks of one child saw; filled on its watcher thread.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray output;
    std::optional<std::int32_t> status;

    ChildCallbacks callbacks() {
        return {[this](QByteArray chunk) {
                    std::lock_guard lock(mutex);
                    output += chunk;
                    changed.notify_all();
                },
                [this](std::int32_t s, QByteArray rest) {
                    std::lock_guard lock(mutex);
                    output += rest;
                    status = s;
                    changed.notify_all();
                }};
    }
    // Until `done` holds; the deadline only catches a hang.
    template <typename Done>
    bool waitUntil(Done done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 60s, [&] { return done(*this); });
    }
};

int entries(const char* folder) {
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

bool gone(pid_t pid) {
    // A grandchild killed with its group is left to init to reap: until then it is a zombie,
    // which counts as gone.
    for (int i = 0; i < 30000; ++i) {
        if (::kill(pid, 0) != 0) {
            return true;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z") {
                return true;
            }
        }
        ::usleep(2000);
    }
    return false;
}

class LinuxProcessesTest : public ::testing::TestWithParam<LinuxProcesses::ExitWatch> {
protected:
    LinuxProcesses::Options options() const {
        LinuxProcesses::Options o;
        o.exitWatch = GetParam();
        return o;
    }
    LaunchResult launch(LinuxProcesses& processes, const QByteArray& script, Seen& seen) {
        const QString path = home.write("script", script);
        return processes.launch({QStringLiteral("/bin/zsh"),
                                 {path},
                                 home.path(),
                                 {{"HOME", QFile::encodeName(home.path())}}},
                                seen.callbacks());
    }
    std::vector<pid_t> writtenPids() const { return home.pidsWritten(); }

    TempHome home;
};

TEST_P(LinuxProcessesTest, OutputThenStatus) {
    struct Case {
        const char* name;
        QByteArray script;
        std::int32_t status;
        QByteArray output;
    };
    const Case cases[] = {
        {"exit code", "print out\nprint -u2 err\nexit 3\n", 3, "out\nerr\n"},
        {"death by signal", "print -n bye\nkill -KILL $$\n", SIGKILL, "bye"},
    };
    LinuxProcesses processes(options());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        auto child = launch(processes, c.script, seen);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ChildProcess>>(child));
        ASSERT_TRUE(seen.waitUntil([](Seen& s) { return s.status.has_value(); }));
        std::lock_guard lock(seen.mutex);
        EXPECT_EQ(*seen.status, c.status);
        EXPECT_EQ(seen.output, c.output);
    }
}

// A program that cannot be started is named in the words, with what is wrong.
TEST_P(LinuxProcessesTest, FailureToStartNamesTheProgram) {
    LinuxProcesses processes(options());
    Seen seen;
    const QString missing = home.filePath("no-such/zsh");
    auto child = processes.launch({missing, {}, home.path(), {}}, seen.callbacks());
    auto* failure = std::get_if<LaunchFailure>(&child);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, "Cannot start " + missing + ": No such file or directory");
}

// The request reaches the script and what it started; what ignores it goes when the script does.
TEST_P(LinuxProcessesTest, TerminateReachesTheWholeGroup) {
    LinuxProcesses processes(options());
    Seen seen;
    auto child = launch(processes,
                        "print $$ > ~/pids\n(trap '' TERM; exec sleep 1000) &\n"
                        "print $! >> ~/pids\nprint ready\nwait\n",
                        seen);
    ASSERT_TRUE(seen.waitUntil([](Seen& s) { return s.output.contains("ready"); }));
    std::get<std::unique_ptr<ChildProcess>>(child)->terminate();
    ASSERT_TRUE(seen.waitUntil([](Seen& s) { return s.status.has_value(); }));
    EXPECT_EQ(*seen.status, SIGTERM);
    for (pid_t pid : writtenPids()) {
        EXPECT_TRUE(gone(pid)) << pid;
    }
}

// A handle destroyed mid-run: a script that handles the request has the grace to finish its
// work; one that ignores it is killed with its group. Either way the watcher thread is joined
// when the destructor returns, and no callback comes after that.
TEST_P(LinuxProcessesTest, HandleDestroyedMidRunStopsTheChildAndJoinsItsWatcher) {
    struct Case {
        const char* name;
        QByteArray script;
        bool finishesItsWork;
        std::chrono::milliseconds grace;  // the second only sets how long the case takes
    };
    const Case cases[] = {
        {"handles the request",
         "print $$ > ~/pids\ntrap 'print -n done > ~/report; exit 0' TERM\nprint ready\n"
         "while :; do sleep 0.05; done\n",
         true, 2000ms},
        {"ignores the request",
         "print $$ > ~/pids\ntrap '' TERM\n(exec sleep 1000) &\nprint $! >> ~/pids\n"
         "print ready\nwhile :; do sleep 0.05; done\n",
         false, 300ms},
    };
    {
        // Whatever is made once, on the first thread (a sanitizer's own), exists from here on.
        LinuxProcesses processes(options());
        Seen seen;
        auto first = launch(processes, "exit 0\n", seen);
        ASSERT_TRUE(seen.waitUntil([](Seen& s) { return s.status.has_value(); }));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxProcesses::Options o = options();
        o.stopGrace = c.grace;
        LinuxProcesses processes(o);
        QFile::remove(home.filePath("report"));
        Seen seen;
        const int threads = entries("/proc/self/task");
        auto child = launch(processes, c.script, seen);
        ASSERT_TRUE(seen.waitUntil([](Seen& s) { return s.output.contains("ready"); }));
        child = LaunchFailure{};  // the handle goes
        EXPECT_EQ(entries("/proc/self/task"), threads);
        {
            std::lock_guard lock(seen.mutex);
            EXPECT_TRUE(seen.status.has_value());  // the last callback ran before the return
        }
        for (pid_t pid : writtenPids()) {
            EXPECT_TRUE(gone(pid)) << pid;
        }
        EXPECT_EQ(QFile::exists(home.filePath("report")), c.finishesItsWork);
    }
}

INSTANTIATE_TEST_SUITE_P(ExitWatches, LinuxProcessesTest,
                         ::testing::Values(LinuxProcesses::ExitWatch::pidfdWhereAvailable,
                                           LinuxProcesses::ExitWatch::waitingThread),
                         [](const auto& info) {
                             return info.param == LinuxProcesses::ExitWatch::waitingThread
                                        ? "WaitingThread"
                                        : "Pidfd";
                         });

}  // namespace
}  // namespace nmt::platform
