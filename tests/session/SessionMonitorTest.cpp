#include "session/SessionMonitor.h"

#include "platform/QueueTimer.h"
#include "platform/ThreadDispatcher.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/Desktops.h"
#include "support/ManualDispatcher.h"
#include "support/RecordingWorkspace.h"
#include "support/ScriptedDesktop.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace nmt {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using Source = SessionInfo::Source;

const QString monitorQueue = "com.norvane.mactoolkit.session-monitor";

sim::Desktop untrusted() {
    sim::Desktop d;
    d.axTrusted = false;
    return d;
}

DetectorStatus sessionsTitled(std::initializer_list<QString> titles) {
    std::vector<SessionInfo> list;
    for (const auto& title : titles) {
        list.push_back({title, Source::axNamed});
    }
    return DetectorStatus::sessions(std::move(list));
}

// A monitor on the test clock over a desktop the test can change, with every published change
// recorded.
struct Rig {
    Rig() {
        QObject::connect(monitor.get(), &SessionMonitor::statusChanged, [this] {
            EXPECT_TRUE(dispatch.onMainQueue());
            statuses.push_back(monitor->status());
        });
        QObject::connect(monitor.get(), &SessionMonitor::lastUpdatedChanged, [this] {
            EXPECT_TRUE(dispatch.onMainQueue());
            passEnds.push_back(secondsSince(*monitor->lastUpdated()));
        });
    }

    double secondsSince(const QDateTime& when) const { return startWall.msecsTo(when) / 1000.0; }

    QStringList logLines() {
        QStringList lines;
        log->readLines(dispatch.mainQueue(), [&](QStringList l) { lines = std::move(l); });
        dispatch.runUntilIdle();
        return lines;
    }

    testing::ManualDispatcher dispatch;
    const QDateTime startWall = dispatch.wallNow();
    ScriptedDesktop scripted{dispatch, desktopWith({titled("Office PC")})};
    sim::Desktop& current = scripted.current;
    sim::SimulatedDesktop& desktop = scripted.sim;
    RecordingWorkspace workspace;
    std::shared_ptr<DebugLog> log =
        DebugLog::create(dispatch, DebugLog::defaultMaxLines, DebugLog::defaultPath());
    std::shared_ptr<SessionMonitor> monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        log);
    std::vector<DetectorStatus> statuses;
    std::vector<double> passEnds;
};

TEST(SessionMonitor, StartsNothingUntilStarted) {
    Rig rig;
    EXPECT_EQ(rig.monitor->status(), DetectorStatus::appNotRunning());
    EXPECT_EQ(rig.monitor->lastUpdated(), std::nullopt);
    EXPECT_EQ(rig.dispatch.pendingCount(), 0u);
    EXPECT_EQ(rig.workspace.wakeObserverCount(), 0u);

    const auto& queues = rig.dispatch.createdQueues();
    const auto own = std::find_if(queues.begin(), queues.end(),
                                  [](const auto& q) { return q.label == monitorQueue; });
    ASSERT_NE(own, queues.end());
    EXPECT_EQ(own->qos, platform::QualityOfService::utility);

    rig.dispatch.advance(1min);
    EXPECT_TRUE(rig.passEnds.empty());
    EXPECT_TRUE(rig.dispatch.timers().empty());
}

TEST(SessionMonitor, FirstPassAtOnceThenEveryFiveSecondsOnItsQueue) {
    Rig rig;
    const auto startedAt = rig.dispatch.now();
    rig.monitor->start();
    EXPECT_TRUE(rig.passEnds.empty());  // nothing runs on the caller's thread
    EXPECT_EQ(rig.workspace.wakeObserverCount(), 1u);

    rig.dispatch.runUntilIdle();
    EXPECT_EQ(rig.passEnds, (std::vector<double>{0}));
    EXPECT_EQ(rig.monitor->status(), sessionsTitled({"Office PC"}));

    const auto timers = rig.dispatch.timers();
    ASSERT_EQ(timers.size(), 1u);
    const auto settings = timers[0]->settings();
    EXPECT_EQ(settings.deadline, startedAt);
    EXPECT_EQ(settings.interval, 5s);
    EXPECT_EQ(settings.leeway, 200ms);
    EXPECT_TRUE(settings.resumed);
    EXPECT_FALSE(settings.cancelled);

    rig.dispatch.advance(4999ms);
    EXPECT_EQ(rig.passEnds.size(), 1u);
    rig.dispatch.advance(1ms);
    rig.dispatch.advance(10s);
    EXPECT_EQ(rig.passEnds, (std::vector<double>{0, 5, 10, 15}));

    const auto& queues = rig.scripted.callQueues;
    ASSERT_FALSE(queues.isEmpty());
    EXPECT_EQ(queues.count(monitorQueue), queues.size());
}

TEST(SessionMonitor, StatusAssignedOnlyWhenItDiffers) {
    struct Case {
        const char* name;
        std::vector<sim::Desktop> passes;  // one desktop per pass, 5 s apart
        std::vector<DetectorStatus> assigned;
    };
    const auto office = desktopWith({titled("Office PC")});
    const auto lab = desktopWith({titled("Lab")});
    const Case cases[] = {
        {"two equal outcomes assign status once",
         {office, office},
         {sessionsTitled({"Office PC"})}},
        {"an outcome equal to the initial value is never assigned", {sim::Desktop{}, {}}, {}},
        {"each change is assigned",
         {office, lab, lab, office},
         {sessionsTitled({"Office PC"}), sessionsTitled({"Lab"}), sessionsTitled({"Office PC"})}},
        {"the same sessions in another order are a change",
         {desktopWith({titled("A"), titled("B")}), desktopWith({titled("B"), titled("A")})},
         {sessionsTitled({"A", "B"}), sessionsTitled({"B", "A"})}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.monitor->start();
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            rig.current = c.passes[i];
            rig.dispatch.advance(i == 0 ? 0s : 5s);
        }
        EXPECT_EQ(rig.statuses, c.assigned) << c.name;
        EXPECT_EQ(rig.passEnds.size(), c.passes.size()) << c.name << ": lastUpdated every pass";
    }
}

TEST(SessionMonitor, WakeAddsOnePassThreeSecondsLater) {
    Rig rig;
    rig.monitor->start();
    rig.dispatch.runUntilIdle();
    rig.dispatch.advance(4s);
    rig.workspace.simulateWake();  // 1 s before the tick at 5 s
    rig.dispatch.advance(1s);
    EXPECT_EQ(rig.passEnds, (std::vector<double>{0, 5}));  // the tick comes first

    rig.dispatch.advance(1s);
    rig.current = desktopWith({titled("Lab")});
    rig.dispatch.advance(1s);
    EXPECT_EQ(rig.passEnds, (std::vector<double>{0, 5, 7}));
    EXPECT_EQ(rig.monitor->status(), sessionsTitled({"Lab"}));

    rig.dispatch.advance(3s);  // the timer keeps its own schedule
    EXPECT_EQ(rig.passEnds, (std::vector<double>{0, 5, 7, 10}));
}

TEST(SessionMonitor, FeedsTheDebugLogAfterEveryPass) {
    Rig rig;
    rig.current = untrusted();
    rig.monitor->start();
    rig.dispatch.runUntilIdle();
    rig.dispatch.advance(5s);
    EXPECT_EQ(
        rig.logLines(),
        (QStringList{"=== Detection @ 2026-01-02 03:04:05 +0000 ===", "AX trust: NOT trusted",
                     "=== Detection @ 2026-01-02 03:04:10 +0000 ===", "AX trust: NOT trusted"}));
}

TEST(SessionMonitor, DestroyedWithWorkPending) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> destroy;  // runs after start, with the clock at 0 s
        int passesLogged;                   // passes that ran before or while it was destroyed
        int passesPublished;
    };
    const Case cases[] = {
        {"before the timer is scheduled", [](Rig& rig) { rig.monitor.reset(); }, 0, 0},
        {"with a tick pending",
         [](Rig& rig) {
             rig.dispatch.advance(3s);
             rig.monitor.reset();
         },
         1, 1},
        {"with a wake pass scheduled",
         [](Rig& rig) {
             rig.dispatch.advance(1s);
             rig.workspace.simulateWake();
             rig.dispatch.advance(1s);
             rig.monitor.reset();
         },
         1, 1},
        {"with its publish pending: the pass finishes, the publish does nothing",
         [](Rig& rig) {
             rig.dispatch.runUntilIdle();
             rig.scripted.duringNextCall = [&] { rig.monitor.reset(); };
             rig.dispatch.advance(5s);
         },
         2, 1},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.current = untrusted();
        rig.monitor->start();
        c.destroy(rig);
        const auto timers = rig.dispatch.timers();
        rig.dispatch.advance(30s);

        EXPECT_EQ(rig.logLines().size(), 2 * c.passesLogged) << c.name;
        EXPECT_EQ(rig.passEnds.size(), std::size_t(c.passesPublished)) << c.name;
        EXPECT_EQ(rig.workspace.wakeObserverCount(), 0u) << c.name;
        for (const auto& timer : timers) {
            EXPECT_TRUE(timer->settings().cancelled) << c.name;
        }
        EXPECT_EQ(rig.dispatch.pendingCount(), 0u) << c.name << ": nothing keeps re-arming";
    }
}

// A quit stops the monitor: the pass under way finishes and publishes, no other pass runs, and
// the monitor says so on the main thread.
TEST(SessionMonitor, StopEndsMonitoringAfterTheRunningPass) {
    struct Case {
        const char* name;
        std::function<void(Rig&, std::function<void()>)> stopAt;
        int passes;
    };
    const Case cases[] = {
        {"between passes",
         [](Rig& rig, auto stop) {
             rig.dispatch.advance(1s);
             stop();
         },
         1},
        {"with a wake pass scheduled",
         [](Rig& rig, auto stop) {
             rig.dispatch.advance(1s);
             rig.workspace.simulateWake();
             stop();
         },
         1},
        {"during a pass",
         [](Rig& rig, auto stop) {
             rig.dispatch.advance(1s);
             rig.scripted.duringNextCall = stop;
             rig.dispatch.advance(4s);
         },
         2},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.monitor->start();
        rig.dispatch.runUntilIdle();
        int stopped = 0;
        const auto timers = rig.dispatch.timers();
        c.stopAt(rig, [&] {
            rig.monitor->stop([&] {
                EXPECT_TRUE(rig.dispatch.onMainQueue());
                ++stopped;
            });
        });
        rig.dispatch.advance(30s);
        rig.workspace.simulateWake();
        rig.dispatch.advance(30s);
        EXPECT_EQ(stopped, 1) << c.name;
        EXPECT_EQ(rig.passEnds.size(), std::size_t(c.passes)) << c.name;
        EXPECT_EQ(rig.workspace.wakeObserverCount(), 0u) << c.name;
        for (const auto& timer : timers) {
            EXPECT_TRUE(timer->settings().cancelled) << c.name;
        }
        EXPECT_EQ(rig.dispatch.pendingCount(), 0u) << c.name;
    }
}

bool spinUntil(const std::function<bool()>& done) {
    const auto deadline = platform::SteadyClock::now() + 30s;
    while (!done() && platform::SteadyClock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Real threads: passes run on the monitor's own thread and publish on the main thread; a wake
// reported on another thread queues a pass; destroying the monitor with all that pending is safe.
TEST(SessionMonitorOnThreads, PublishesOnTheMainThread) {
    platform::ThreadDispatcher dispatch;
    const auto mainThread = QThread::currentThread();
    std::atomic<bool> passOffMain{true};
    sim::SimulatedDesktop desktop{[&] {
        if (QThread::currentThread() == mainThread) {
            passOffMain = false;
        }
        return desktopWith({titled("Office PC")});
    }};
    RecordingWorkspace workspace;
    auto log = DebugLog::create(dispatch, DebugLog::defaultMaxLines, DebugLog::defaultPath());
    auto monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        log);
    int published = 0;
    bool publishedOnMain = true;
    QObject::connect(monitor.get(), &SessionMonitor::lastUpdatedChanged, [&] {
        ++published;
        publishedOnMain = publishedOnMain && QThread::currentThread() == mainThread;
    });

    monitor->start();
    ASSERT_TRUE(spinUntil([&] { return published > 0; }));
    EXPECT_EQ(monitor->status(), sessionsTitled({"Office PC"}));
    EXPECT_TRUE(publishedOnMain);
    EXPECT_TRUE(passOffMain);

    std::optional<QStringList> lines;
    log->readLines(dispatch.mainQueue(), [&](QStringList l) { lines = std::move(l); });
    ASSERT_TRUE(spinUntil([&] { return lines.has_value(); }));
    EXPECT_TRUE(lines->contains("Result: sessions count=1 named=1 unnamed=0"));

    std::thread([&] { workspace.simulateWake(); }).join();
    monitor.reset();  // a tick and the wake pass still pending
    EXPECT_EQ(workspace.wakeObserverCount(), 0u);
}

TEST(SessionMonitorOnThreads, DestroyedWhileAPassRuns) {
    platform::ThreadDispatcher dispatch;
    std::atomic<bool> inPass{false};
    sim::SimulatedDesktop desktop{[&] {
        inPass = true;
        std::this_thread::sleep_for(5ms);
        return desktopWith({titled("Office PC")});
    }};
    RecordingWorkspace workspace;
    auto log = DebugLog::create(dispatch, DebugLog::defaultMaxLines, DebugLog::defaultPath());
    auto monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        log);
    int published = 0;
    QObject::connect(monitor.get(), &SessionMonitor::lastUpdatedChanged, [&] { ++published; });

    monitor->start();
    ASSERT_TRUE(spinUntil([&] { return inPass.load(); }));
    monitor.reset();  // the pass finishes; its publish must find the monitor gone

    bool drained = false;
    dispatch.mainQueue()->asyncAfter(50ms, [&] { drained = true; });
    ASSERT_TRUE(spinUntil([&] { return drained; }));
    EXPECT_EQ(published, 0);

    std::optional<QStringList> lines;
    log->readLines(dispatch.mainQueue(), [&](QStringList l) { lines = std::move(l); });
    ASSERT_TRUE(spinUntil([&] { return lines.has_value(); }));
    EXPECT_TRUE(lines->contains("Result: sessions count=1 named=1 unnamed=0"));
}

// Real threads: a pass held in System Events holds the stop's answer, and nothing else; once
// the pass returns the answer comes, and the monitor goes without waiting.
TEST(SessionMonitorOnThreads, StopAnswersOnceAPassStuckInSystemEventsReturns) {
    platform::ThreadDispatcher dispatch;
    sim::SimulatedDesktop desktop{desktopWith({titled("Office PC")})};
    std::atomic<bool> inScript{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    desktop.setScriptGate([&inScript, released] {
        inScript = true;
        released.wait_for(30s);
    });
    RecordingWorkspace workspace;
    auto monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        DebugLog::create(dispatch, DebugLog::defaultMaxLines, DebugLog::defaultPath()));
    monitor->start();
    ASSERT_TRUE(spinUntil([&] { return inScript.load(); }));

    bool stopped = false;
    monitor->stop([&] { stopped = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(stopped) << "the pass is still in its script";
    release.set_value();
    ASSERT_TRUE(spinUntil([&] { return stopped; }));
    monitor.reset();
}

}  // namespace
}  // namespace nmt
