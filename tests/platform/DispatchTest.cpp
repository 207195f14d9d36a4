#include "platform/QueueTimer.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxThreads.h"
#include "support/ManualDispatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

using namespace std::chrono_literals;
using testing::ManualDispatcher;

TEST(ManualDispatcher, RunsByDueTimeThenSubmissionOrder) {
    ManualDispatcher d;
    auto q = d.makeSerialQueue("q", QualityOfService::utility);
    std::vector<std::string> order;
    q->asyncAfter(2s, [&] { order.push_back("late"); });
    q->async([&] { order.push_back("first"); });
    d.mainQueue()->async([&] {
        order.push_back("main");
        EXPECT_TRUE(d.onMainQueue());
    });
    q->asyncAfter(1s, [&] {
        order.push_back("soon");
        EXPECT_EQ(d.currentQueueLabel(), "q");
    });
    d.advance(1500ms);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "main", "soon"}));
    d.advance(500ms);
    EXPECT_EQ(order.back(), "late");
    EXPECT_EQ(d.wallNow(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 7), Qt::UTC));
}

struct Tick {
    TimePoint at;
};

TEST(QueueTimer, TicksOnScheduleAndCoalescesWhileBusy) {
    ManualDispatcher d;
    auto q = d.makeSerialQueue("timer", QualityOfService::utility);
    auto timer = q->makeTimer();
    const auto start = d.now();
    std::vector<Duration> ticks;
    Duration busyFor = 0s;
    timer->setEventHandler([&] {
        ticks.push_back(d.now() - start);
        d.elapse(std::exchange(busyFor, 0s));
    });
    timer->schedule(d.now(), 5s, 200ms);
    timer->resume();

    d.advance(10s);
    EXPECT_EQ(ticks, (std::vector<Duration>{0s, 5s, 10s}));

    // A handler that blocks for 12 s misses two ticks: they arrive as one event, then the
    // schedule goes on as before.
    ticks.clear();
    busyFor = 12s;
    d.advance(5s);   // tick at 15 s runs until 27 s
    d.advance(10s);  // the clock stood at 27 s, so this runs to 37 s
    EXPECT_EQ(ticks, (std::vector<Duration>{15s, 27s, 30s, 35s}));

    // Work that keeps the queue busy past a tick delays it; the ticks that came due merge.
    ticks.clear();
    q->asyncAfter(1s, [&] { d.elapse(11s); });  // busy from 38 s to 49 s
    d.advance(15s);                             // to 52 s
    EXPECT_EQ(ticks, (std::vector<Duration>{49s, 50s}));

    timer->cancel();
    ticks.clear();
    d.advance(20s);
    EXPECT_TRUE(ticks.empty());
}

TEST(QueueTimer, RescheduleAndCancelFromTheHandler) {
    ManualDispatcher d;
    auto q = d.makeSerialQueue("timer", QualityOfService::utility);
    auto timer = q->makeTimer();
    int fired = 0;
    timer->setEventHandler([&] {
        if (++fired == 2) {
            timer->cancel();
        }
    });
    timer->schedule(d.now() + 2s, 2s, 500ms);
    d.advance(10s);
    EXPECT_EQ(fired, 0);  // not resumed
    timer->resume();
    d.advance(1s);
    EXPECT_EQ(fired, 1);  // the deadline had passed
    d.advance(10s);
    EXPECT_EQ(fired, 2);
}

// A handler's captures may reach back into the timer when they are released.
TEST(QueueTimer, ReleasesTheHandlerOutsideItsLock) {
    ManualDispatcher d;
    auto q = d.makeSerialQueue("timer", QualityOfService::utility);
    auto timer = q->makeTimer();
    struct ReadsTheTimer {
        TimerSource* timer;
        ~ReadsTheTimer() { timer->resume(); }
    };
    timer->setEventHandler(
        [guard = std::make_shared<ReadsTheTimer>(ReadsTheTimer{timer.get()})] {});
    timer->setEventHandler(
        [guard = std::make_shared<ReadsTheTimer>(ReadsTheTimer{timer.get()})] {});
    timer->cancel();
    auto recorded = std::static_pointer_cast<ManualDispatcher::RecordingTimer>(timer);
    EXPECT_TRUE(recorded->settings().cancelled);
}

TEST(QueueTimer, DestroyedQueueStopsTheTimer) {
    ManualDispatcher d;
    auto q = d.makeSerialQueue("timer", QualityOfService::utility);
    auto timer = q->makeTimer();
    int fired = 0;
    timer->setEventHandler([&] { ++fired; });
    timer->schedule(d.now(), 1s, 0s);
    timer->resume();
    d.advance(1500ms);
    EXPECT_EQ(fired, 2);
    q.reset();
    d.advance(5s);
    EXPECT_EQ(fired, 2);  // the tick already submitted went with its queue
}

// Real threads: a serial queue runs in order off the main thread and hands results to the main
// thread through the Qt event loop.
TEST(ThreadDispatcher, SerialQueueAndMainQueue) {
    ThreadDispatcher d;
    auto q = d.makeSerialQueue("com.norvane.test", QualityOfService::utility);
    std::vector<int> seen;  // only touched on the main thread
    const auto mainThread = QThread::currentThread();
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 100; ++i) {
        q->async([&, i] {
            if (QThread::currentThread() == mainThread) {
                offMain = false;
            }
            d.mainQueue()->async([&, i] {
                EXPECT_EQ(QThread::currentThread(), mainThread);
                seen.push_back(i);
            });
        });
    }
    const auto deadline = SteadyClock::now() + 10s;
    while (seen.size() < 100 && SteadyClock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(offMain);
}

// The main queue keeps its order also when one of its items runs a nested event loop, and the
// items posted meanwhile still run there.
TEST(ThreadDispatcher, MainQueueOrderAcrossANestedEventLoop) {
    ThreadDispatcher d;
    auto main = d.mainQueue();
    std::vector<int> seen;
    main->async([&] {
        seen.push_back(0);
        main->async([&] { seen.push_back(2); });
        // A nested loop, as a modal question would run.
        const auto deadline = SteadyClock::now() + 10s;
        while (seen.size() < 3 && SteadyClock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        seen.push_back(3);
    });
    main->async([&] { seen.push_back(1); });
    const auto deadline = SteadyClock::now() + 10s;
    while (seen.size() < 4 && SteadyClock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

int threadNiceness() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// A queue keeps its label, and on Linux its quality of service sets how nice its thread runs
// compared with the process.
TEST(ThreadDispatcher, QueueLabelsAndQualityOfService) {
    ThreadDispatcher d(setUpQueueThread);
    EXPECT_EQ(d.mainQueue()->label(), "main");
    struct Case {
        QualityOfService qos;
        int nicer;
    };
    const Case cases[] = {{QualityOfService::userInteractive, 0},
                          {QualityOfService::unspecified, 0},
                          {QualityOfService::utility, 5},
                          {QualityOfService::background, 10}};
    const int mainNice = threadNiceness();
    for (const auto& c : cases) {
        auto q = d.makeSerialQueue("com.norvane.mactoolkit.test", c.qos);
        EXPECT_EQ(q->label(), "com.norvane.mactoolkit.test");
        EXPECT_EQ(q->qualityOfService(), c.qos);
        std::atomic<int> nice{-100};
        q->async([&] { nice = threadNiceness(); });
        while (nice == -100) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(nice - mainNice, std::min(c.nicer, 19 - mainNice)) << int(c.qos);
    }
}

TEST(ThreadDispatcher, TimerTicksAndStopsOnCancel) {
    ThreadDispatcher d;
    auto q = d.makeSerialQueue("com.norvane.timer", QualityOfService::utility);
    auto timer = q->makeTimer();
    std::atomic<int> fired{0};
    timer->setEventHandler([&] { ++fired; });
    timer->schedule(d.clock().now(), 10ms, 1ms);
    timer->resume();
    const auto deadline = SteadyClock::now() + 10s;
    while (fired < 3 && SteadyClock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    timer->cancel();
    // Let a tick that was already running finish, then nothing more comes.
    std::atomic<bool> drained{false};
    q->async([&] { drained = true; });
    while (!drained) {
        std::this_thread::sleep_for(1ms);
    }
    const int after = fired;
    std::this_thread::sleep_for(50ms);
    EXPECT_GE(after, 3);
    EXPECT_EQ(fired, after);
}

// A queue's thread sleeps until its first item with the lateness that item allows, cut short so
// that no later item runs later than it allows; the work itself runs with the default precision.
// A timer's ticks carry its leeway. On Linux the lateness is the thread's timer slack.
TEST(ThreadDispatcher, SleepsWithTheLeewayOfWhatIsDue) {
    struct Submission {
        Duration delay;
        Duration leeway;
    };
    struct Case {
        const char* name;
        std::vector<Submission> items;
        Duration expected;
    };
    const Case cases[] = {
        {"one item", {{10s, 300ms}}, 300ms},
        {"no leeway", {{10s, 0ms}}, 0ms},
        {"a later item allows less", {{10s, 300ms}, {10s + 100ms, 0ms}}, 100ms},
        {"a later item allows more", {{10s, 300ms}, {10s + 100ms, 500ms}}, 300ms},
        {"an item due after the first's window", {{10s, 300ms}, {11s, 0ms}}, 300ms},
        {"an earlier item comes first", {{10s, 300ms}, {5s, 50ms}}, 50ms},
    };
    const bool linuxSlack = QFile::exists("/proc/self/timerslack_ns");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::vector<Duration> set;  // what the queue's thread asked for, in order
        ThreadDispatcher d({}, [&](Duration lateness) {
            setQueueThreadWaitSlack(lateness);
            std::lock_guard lock(mutex);
            set.push_back(lateness);
        });
        auto lastSet = [&] {
            std::lock_guard lock(mutex);
            return set.empty() ? Duration::zero() : set.back();
        };
        auto q = d.makeSerialQueue("com.norvane.slack", QualityOfService::utility);
        std::atomic<pid_t> tid{0};
        q->async([&] { tid = pid_t(syscall(SYS_gettid)); });
        for (const auto& item : c.items) {
            q->asyncAfterWithLeeway(item.delay, item.leeway, [] {});
        }
        // The delays count from each submission, a little apart.
        auto near = [&](Duration lateness) {
            return lateness > c.expected - 20ms && lateness < c.expected + 20ms;
        };
        auto deadline = SteadyClock::now() + 10s;
        while ((tid == 0 || !near(lastSet())) && SteadyClock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(near(lastSet())) << lastSet().count();
        if (linuxSlack && c.expected > 0ms) {
            QFile slack(QStringLiteral("/proc/%1/timerslack_ns").arg(tid.load()));
            ASSERT_TRUE(slack.open(QIODevice::ReadOnly));
            EXPECT_EQ(Duration(slack.readAll().trimmed().toLongLong()), lastSet());
        }
        // Work submitted now runs at once, with the default precision.
        std::atomic<bool> ran{false};
        Duration whileRunning{-1};
        q->async([&] {
            whileRunning = lastSet();
            ran = true;
        });
        deadline = SteadyClock::now() + 10s;
        while (!ran && SteadyClock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(ran);
        EXPECT_EQ(whileRunning, 0ms);
    }

    // A timer's tick: the leeway its owner gave.
    std::atomic<Duration::rep> lateness{-1};
    ThreadDispatcher d({}, [&](Duration l) { lateness = l.count(); });
    auto q = d.makeSerialQueue("com.norvane.slack", QualityOfService::utility);
    auto timer = q->makeTimer();
    timer->setEventHandler([] {});
    timer->schedule(d.clock().now() + 10s, 5s, 200ms);
    timer->resume();
    const auto deadline = SteadyClock::now() + 10s;
    while (lateness != Duration(200ms).count() && SteadyClock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(Duration(lateness.load()), 200ms);
    timer->cancel();
}

// A queue whose last owner lets go inside one of its own items cannot join its own thread: the
// dispatcher joins it when it goes. The main queue outlives its dispatcher only as a queue that
// drops what it is given.
TEST(ThreadDispatcher, EveryThreadJoinedWhateverLetsGoLast) {
    std::shared_ptr<Queue> main;
    std::atomic<bool> destroyedInside{false};
    {
        ThreadDispatcher d;
        main = d.mainQueue();
        auto q = d.makeSerialQueue("com.norvane.self", QualityOfService::utility);
        auto* raw = q.get();
        raw->async([q = std::move(q), &destroyedInside]() mutable {
            q.reset();
            destroyedInside = true;
        });
        while (!destroyedInside) {
            std::this_thread::sleep_for(1ms);
        }
    }  // joins the thread that destroyed its own queue
    bool ran = false;
    main->async([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(ThreadDispatcher, DelayedWorkOnTheMainQueue) {
    ThreadDispatcher d;
    bool ran = false;
    const auto start = SteadyClock::now();
    d.mainQueue()->asyncAfter(30ms, [&] { ran = true; });
    while (!ran && SteadyClock::now() - start < 5s) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_TRUE(ran);
    EXPECT_GE(SteadyClock::now() - start, 30ms);
}

}  // namespace
}  // namespace nmt::platform
