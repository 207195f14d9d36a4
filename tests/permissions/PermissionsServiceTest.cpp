#include "permissions/PermissionsService.h"

#include "platform/QueueTimer.h"
#include "platform/ThreadDispatcher.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/ManualDispatcher.h"
#include "support/ScriptedDesktop.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace nmt {
namespace {

using namespace std::chrono_literals;
using namespace testing;

const QString permissionsQueue = "com.norvane.mactoolkit.permissions";
const QString requestQueue = "com.norvane.mactoolkit.automation-request";
constexpr std::int32_t refused = -1743;

sim::Desktop permissions(bool axTrusted, std::int32_t automationAnswer) {
    sim::Desktop d;
    d.axTrusted = axTrusted;
    d.automationAnswer = automationAnswer;
    return d;
}

// One notification, with both flags as observers saw them when it arrived.
struct Change {
    std::string property;
    bool ax;
    bool ae;
    bool operator==(const Change&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Change& c) {
        return os << c.property << "(ax=" << c.ax << " ae=" << c.ae << ")";
    }
};

// A service on the test clock over a desktop the test can change, with every notification
// recorded.
struct Rig {
    explicit Rig(sim::Desktop initial = permissions(true, 0))
        : scripted(dispatch, std::move(initial)) {
        auto record = [this](const char* property) {
            return [this, property] {
                EXPECT_TRUE(dispatch.onMainQueue());
                changes.push_back({property, service->axTrusted(), service->aeAuthorized()});
            };
        };
        QObject::connect(service.get(), &PermissionsService::axTrustedChanged, record("axTrusted"));
        QObject::connect(service.get(), &PermissionsService::aeAuthorizedChanged,
                         record("aeAuthorized"));
    }

    // Automation checks so far, the one at construction included.
    int checks() const {
        int n = 0;
        for (const auto& e : scripted.sim.events()) {
            n += e == sim::Event(sim::event::PermissionAsked{false});
        }
        return n;
    }

    testing::ManualDispatcher dispatch;
    ScriptedDesktop scripted;
    std::shared_ptr<PermissionsService> service =
        PermissionsService::create({scripted.sim, scripted.sim, dispatch});
    std::vector<Change> changes;
};

TEST(PermissionsService, ReadsBothPermissionsAtConstructionAndStartsNothing) {
    struct Case {
        sim::Desktop desktop;
        bool ax;
        bool ae;
    };
    const Case cases[] = {{permissions(true, 0), true, true},
                          {permissions(false, 0), false, true},
                          {permissions(true, refused), true, false},
                          {permissions(false, refused), false, false}};
    for (const auto& c : cases) {
        Rig rig(c.desktop);
        EXPECT_EQ(rig.service->axTrusted(), c.ax);
        EXPECT_EQ(rig.service->aeAuthorized(), c.ae);
        EXPECT_EQ(rig.checks(), 1);
        EXPECT_EQ(rig.scripted.sim.liveDescriptorCount(), 0u);
        EXPECT_EQ(rig.scripted.callQueues.count(QString()), rig.scripted.callQueues.size())
            << "read on the calling thread";
        EXPECT_EQ(rig.dispatch.pendingCount(), 0u);
    }

    Rig rig;
    ASSERT_EQ(rig.dispatch.createdQueues().size(), 2u);
    EXPECT_EQ(rig.dispatch.createdQueues()[0].label, permissionsQueue);
    EXPECT_EQ(rig.dispatch.createdQueues()[0].qos, platform::QualityOfService::utility);
    EXPECT_EQ(rig.dispatch.createdQueues()[1].label, requestQueue);
    EXPECT_EQ(rig.dispatch.createdQueues()[1].qos, platform::QualityOfService::utility);
}

TEST(PermissionsService, FirstPollTwoSecondsAfterStartThenEveryTwoSeconds) {
    Rig rig(permissions(false, refused));
    rig.scripted.current = permissions(true, 0);  // granted before the first poll
    const auto startedAt = rig.dispatch.now();
    rig.service->start();
    rig.dispatch.runUntilIdle();

    const auto timers = rig.dispatch.timers();
    ASSERT_EQ(timers.size(), 1u);
    const auto settings = timers[0]->settings();
    EXPECT_EQ(settings.deadline, startedAt + 2s);
    EXPECT_EQ(settings.interval, 2s);
    EXPECT_EQ(settings.leeway, 500ms);
    EXPECT_TRUE(settings.resumed);

    rig.dispatch.advance(1999ms);
    EXPECT_EQ(rig.checks(), 1);
    EXPECT_FALSE(rig.service->axTrusted());  // still the values read at construction
    EXPECT_FALSE(rig.service->aeAuthorized());

    rig.dispatch.advance(1ms);
    EXPECT_EQ(rig.checks(), 2);
    EXPECT_TRUE(rig.service->axTrusted());
    EXPECT_TRUE(rig.service->aeAuthorized());

    rig.dispatch.advance(8s);
    EXPECT_EQ(rig.checks(), 6);
    EXPECT_EQ(rig.scripted.sim.liveDescriptorCount(), 0u);
    const auto& queues = rig.scripted.callQueues;
    EXPECT_EQ(queues.count(permissionsQueue) + queues.count(QString()), queues.size());
    EXPECT_GT(queues.count(permissionsQueue), 0);
}

TEST(PermissionsService, PublishAssignsOnlyWhatChangedAxFirst) {
    struct Case {
        const char* name;
        sim::Desktop before;
        sim::Desktop after;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        {"nothing new notifies nobody", permissions(true, 0), permissions(true, 0), {}},
        {"only aeAuthorized changed",
         permissions(true, 0),
         permissions(true, refused),
         {{"aeAuthorized", true, false}}},
        {"Accessibility granted",
         permissions(false, 0),
         permissions(true, 0),
         {{"axTrusted", true, true}}},
        {"Accessibility withdrawn",
         permissions(true, 0),
         permissions(false, 0),
         {{"axTrusted", false, true}}},
        {"a target that does not run counts as refused",
         permissions(true, 0),
         permissions(true, -600),
         {{"aeAuthorized", true, false}}},
        {"both changed: axTrusted first, aeAuthorized still old then",
         permissions(false, refused),
         permissions(true, 0),
         {{"axTrusted", true, false}, {"aeAuthorized", true, true}}},
    };
    for (const auto& c : cases) {
        Rig rig(c.before);
        rig.service->start();
        rig.scripted.current = c.after;
        rig.dispatch.advance(2s);
        EXPECT_EQ(rig.changes, c.changes) << c.name;
        rig.dispatch.advance(2s);  // a second poll with the same answers adds nothing
        EXPECT_EQ(rig.changes, c.changes) << c.name;
    }
}

TEST(PermissionsService, DestroyedWithWorkPending) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> destroy;  // runs after start, with the clock at 0 s
        int checks;                         // construction and polls that ran before or during
    };
    const Case cases[] = {
        {"before the timer is set up", [](Rig& rig) { rig.service.reset(); }, 1},
        {"with a tick pending",
         [](Rig& rig) {
             rig.dispatch.advance(3s);
             rig.service.reset();
         },
         2},
        {"with its publish pending: the poll finishes, the publish does nothing",
         [](Rig& rig) {
             rig.dispatch.runUntilIdle();
             rig.scripted.duringNextCall = [&] { rig.service.reset(); };
             rig.dispatch.advance(2s);
         },
         2},
    };
    for (const auto& c : cases) {
        Rig rig(permissions(true, 0));
        rig.scripted.current = permissions(false, refused);
        rig.service->start();
        c.destroy(rig);
        const auto timers = rig.dispatch.timers();
        const auto changesBefore = rig.changes;
        rig.dispatch.advance(30s);

        EXPECT_EQ(rig.checks(), c.checks) << c.name;
        EXPECT_EQ(rig.changes, changesBefore) << c.name;
        for (const auto& timer : timers) {
            EXPECT_TRUE(timer->settings().cancelled) << c.name;
        }
        EXPECT_EQ(rig.dispatch.pendingCount(), 0u) << c.name;
        EXPECT_EQ(rig.scripted.sim.liveDescriptorCount(), 0u) << c.name;
    }
}

// The main queue of a manual dispatcher, counting what is submitted to it.
class CountingDispatcher final : public platform::Dispatcher {
public:
    explicit CountingDispatcher(testing::ManualDispatcher& inner)
        : inner_(inner), main_(std::make_shared<CountingQueue>(inner.mainQueue(), mainPosts)) {}

    std::shared_ptr<platform::Queue> makeSerialQueue(const QString& label,
                                                     platform::QualityOfService qos) override {
        return inner_.makeSerialQueue(label, qos);
    }
    std::shared_ptr<platform::Queue> mainQueue() override { return main_; }
    const platform::Clock& clock() const override { return inner_.clock(); }

    std::shared_ptr<int> mainPosts = std::make_shared<int>(0);

private:
    struct CountingQueue final : platform::Queue {
        CountingQueue(std::shared_ptr<platform::Queue> q, std::shared_ptr<int> n)
            : queue(std::move(q)), posts(std::move(n)) {}
        QString label() const override { return queue->label(); }
        platform::QualityOfService qualityOfService() const override {
            return queue->qualityOfService();
        }
        void async(platform::Work work) override {
            ++*posts;
            queue->async(std::move(work));
        }
        void asyncAfter(platform::Duration delay, platform::Work work) override {
            ++*posts;
            queue->asyncAfter(delay, std::move(work));
        }
        std::shared_ptr<platform::TimerSource> makeTimer() override { return queue->makeTimer(); }

        std::shared_ptr<platform::Queue> queue;
        std::shared_ptr<int> posts;
    };

    testing::ManualDispatcher& inner_;
    std::shared_ptr<platform::Queue> main_;
};

// Idle polls find what they found before; only new answers are worth waking the main thread.
TEST(PermissionsService, PollsWithTheLastAnswersLeaveTheMainThreadAlone) {
    testing::ManualDispatcher manual;
    CountingDispatcher dispatch(manual);
    sim::SimulatedDesktop desktop{permissions(true, 0)};
    auto service = PermissionsService::create({desktop, desktop, dispatch});
    service->start();
    const int& posts = *dispatch.mainPosts;

    manual.advance(10s);
    EXPECT_EQ(posts, 1);  // the first poll's answers, although they match construction's
    desktop.setDesktop(permissions(false, 0));
    manual.advance(2s);
    EXPECT_EQ(posts, 2);
    EXPECT_FALSE(service->axTrusted());
    manual.advance(6s);
    EXPECT_EQ(posts, 2);
    desktop.setDesktop(permissions(true, refused));
    manual.advance(2s);
    EXPECT_EQ(posts, 3);
    EXPECT_TRUE(service->axTrusted());
    EXPECT_FALSE(service->aeAuthorized());
}

TEST(PermissionsService, RequestMayAskTheUserAndChangesNothingByItself) {
    struct Case {
        const char* name;
        bool descriptorAvailable;
        std::vector<sim::Event> asked;
    };
    const Case cases[] = {
        {"asks with ask-user true", true, {sim::event::PermissionAsked{true}}},
        {"no descriptor: nothing is asked", false, {}},
    };
    for (const auto& c : cases) {
        auto desktop = permissions(true, refused);
        desktop.bundleDescriptorAvailable = c.descriptorAvailable;
        Rig rig(desktop);
        rig.scripted.sim.clearEvents();
        rig.service->requestAppleEventsPermission();
        EXPECT_TRUE(rig.scripted.sim.events().empty()) << c.name << ": asked on its queue";
        rig.dispatch.runUntilIdle();
        EXPECT_EQ(rig.scripted.sim.events(), c.asked) << c.name;
        EXPECT_FALSE(rig.service->aeAuthorized()) << c.name << ": the answer comes with a poll";
        EXPECT_EQ(rig.dispatch.pendingCount(), 0u) << c.name;
        EXPECT_EQ(rig.scripted.sim.liveDescriptorCount(), 0u) << c.name;
    }
}

// System Events quits when it has nothing to do, so after login it usually does not run; asked
// about then, it answers at once and the user never sees the question.
TEST(PermissionsService, TheQuestionWaitsUntilSystemEventsRuns) {
    struct Case {
        const char* name;
        bool runningAtFirst;
        bool startsOnLaunch;
        std::optional<std::chrono::milliseconds> startsAt;  // started by someone else then
        std::vector<sim::Event> events;
        std::chrono::milliseconds askedAt;
    };
    const sim::Event launched = sim::event::TargetLaunched{"com.apple.systemevents"};
    const sim::Event asked = sim::event::PermissionAsked{true};
    const Case cases[] = {
        {"running: asked at once", true, true, std::nullopt, {asked}, 0ms},
        {"started by the launch: asked at the next look",
         false,
         true,
         std::nullopt,
         {launched, asked},
         250ms},
        {"slow to start: asked once it runs", false, false, 3100ms, {launched, asked}, 3250ms},
        {"never starts: asked when the wait is over",
         false,
         false,
         std::nullopt,
         {launched, asked},
         10s},
    };
    for (const auto& c : cases) {
        sim::Desktop d = permissions(true, 0);
        d.systemEventsRunning = c.runningAtFirst;
        d.systemEventsStartsOnLaunch = c.startsOnLaunch;
        Rig rig(d);
        rig.scripted.sim.clearEvents();
        std::vector<std::pair<platform::Duration, QString>> askedWhen;
        const auto start = rig.dispatch.now();
        rig.scripted.sim.setEventSink([&](const sim::Event& e) {
            if (e == asked) {
                askedWhen.emplace_back(rig.dispatch.now() - start,
                                       rig.dispatch.currentQueueLabel());
            }
        });
        rig.service->requestAppleEventsPermission();
        if (c.startsAt) {
            rig.dispatch.advance(*c.startsAt);
            rig.scripted.current.systemEventsRunning = true;
        }
        rig.dispatch.advance(20s);
        EXPECT_EQ(rig.scripted.sim.events(), c.events) << c.name;
        ASSERT_EQ(askedWhen.size(), 1u) << c.name;
        EXPECT_EQ(askedWhen[0].first, c.askedAt) << c.name;
        EXPECT_EQ(askedWhen[0].second, requestQueue) << c.name;
        EXPECT_EQ(rig.dispatch.pendingCount(), 0u) << c.name;
    }
}

TEST(PermissionsService, GrantAsksThePlatformOnTheServiceQueue) {
    Rig rig(permissions(false, 0));
    rig.scripted.sim.clearEvents();
    QStringList queues;
    rig.scripted.sim.setEventSink(
        [&](const sim::Event&) { queues.append(rig.dispatch.currentQueueLabel()); });
    rig.service->requestAccessibilityGrant();
    EXPECT_TRUE(rig.scripted.sim.events().empty());
    rig.dispatch.runUntilIdle();
    EXPECT_EQ(rig.scripted.sim.events(),
              std::vector<sim::Event>{sim::event::AccessibilityGrantRequested{}});
    EXPECT_EQ(queues, QStringList{permissionsQueue});
    EXPECT_FALSE(rig.service->axTrusted()) << "the answer comes with a poll";
}

// A quit stops the service: no poll, question or grant runs afterwards, and it says so on the
// main thread.
TEST(PermissionsService, StopEndsEverythingAndSaysSo) {
    sim::Desktop d = permissions(true, 0);
    d.systemEventsRunning = false;
    d.systemEventsStartsOnLaunch = false;
    Rig rig(d);
    rig.service->start();
    rig.service->requestAppleEventsPermission();
    rig.dispatch.advance(2s);
    EXPECT_EQ(rig.checks(), 2);
    int stopped = 0;
    rig.service->stop([&] {
        EXPECT_TRUE(rig.dispatch.onMainQueue());
        ++stopped;
    });
    EXPECT_EQ(stopped, 0);
    rig.dispatch.runUntilIdle();
    EXPECT_EQ(stopped, 1);
    rig.scripted.sim.clearEvents();
    rig.service->requestAccessibilityGrant();
    rig.dispatch.advance(20s);
    EXPECT_TRUE(rig.scripted.sim.events().empty()) << "no poll, no question, no grant";
    EXPECT_EQ(stopped, 1);
}

TEST(PermissionsService, AccessibilitySettingsURL) {
    EXPECT_EQ(PermissionsService::accessibilitySettingsURL().toString(),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    EXPECT_EQ(&PermissionsService::accessibilitySettingsURL(),
              &PermissionsService::accessibilitySettingsURL());
}

// Real threads: the poll runs on the service's own thread and publishes on the main thread; the
// service goes away with its timer live.
TEST(PermissionsServiceOnThreads, PollPublishesOnTheMainThread) {
    platform::ThreadDispatcher dispatch;
    sim::SimulatedDesktop desktop{permissions(true, 0)};
    auto service = PermissionsService::create({desktop, desktop, dispatch});
    desktop.setDesktop(permissions(false, 0));
    const auto mainThread = QThread::currentThread();
    int changes = 0;
    bool onMain = true;
    QObject::connect(service.get(), &PermissionsService::axTrustedChanged, [&] {
        ++changes;
        onMain = onMain && QThread::currentThread() == mainThread;
    });

    service->start();
    const auto deadline = platform::SteadyClock::now() + 30s;
    while (changes == 0 && platform::SteadyClock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(changes, 1);
    EXPECT_FALSE(service->axTrusted());
    EXPECT_TRUE(onMain);
    service.reset();
    EXPECT_EQ(desktop.liveDescriptorCount(), 0u);
}

}  // namespace
}  // namespace nmt
