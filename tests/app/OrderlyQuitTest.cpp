#include "app/OrderlyQuit.h"

#include "support/Desktops.h"
#include "ui/UiFixture.h"

#include <gtest/gtest.h>

namespace nmt::testing {
namespace {

using namespace std::chrono_literals;

struct QuitRig {
    UiFixture fx;
    int quits = 0;
    OrderlyQuit quit{fx.runners, fx.dispatch.mainQueue(),
                     [this](OrderlyQuit::Background) { ++quits; }};

    FakeProcesses::Launch start(ScriptCatalog script, std::shared_ptr<ScriptRunner> r) {
        r->run(script, {});
        fx.settle();
        return *fx.processes.launchOf(script);
    }
};

TEST(OrderlyQuit, NothingRunningQuitsAtOnce) {
    QuitRig rig;
    rig.quit.request();
    EXPECT_EQ(rig.quits, 1);
    rig.quit.request();  // a second request changes nothing
    rig.fx.advance(10s);
    EXPECT_EQ(rig.quits, 1);
}

// Each running script is stopped as Cancel stops it; the quit waits until the last has exited,
// so that their reports land.
TEST(OrderlyQuit, StopsEveryRunAndQuitsWhenTheLastHasExited) {
    QuitRig rig;
    const auto monitor = rig.start(ScriptCatalog::networkMonitor, rig.fx.runners.monitorRunner());
    const auto trace = rig.start(ScriptCatalog::traceRoute, rig.fx.runners.traceRouteRunner());
    rig.quit.request();
    EXPECT_EQ(*monitor.terminateRequests, 1);
    EXPECT_EQ(*trace.terminateRequests, 1);
    EXPECT_EQ(rig.quits, 0);

    monitor.exit(15, "Report: stopped early\n");
    rig.fx.advance(1s);
    EXPECT_EQ(rig.quits, 0);  // Trace Route still writes its report
    trace.exit(15);
    rig.fx.settle();
    EXPECT_EQ(rig.quits, 1);
    EXPECT_EQ(rig.fx.runners.monitorRunner()->logBuffer(),
              QStringLiteral("Report: stopped early\n"));
    rig.fx.advance(10s);
    EXPECT_EQ(rig.quits, 1);
}

// A script that does not exit holds the quit for a few seconds only.
TEST(OrderlyQuit, GivesUpWaitingAfterAFewSeconds) {
    QuitRig rig;
    rig.start(ScriptCatalog::connectorReach, rig.fx.runners.reachRunner());
    rig.quit.request();
    rig.fx.advance(OrderlyQuit::longestWait - 1ms);
    EXPECT_EQ(rig.quits, 0);
    rig.fx.advance(1ms);
    EXPECT_EQ(rig.quits, 1);
    EXPECT_TRUE(rig.fx.runners.reachRunner()->state().isRunning());
}

// The pollers' queues are stopped too, and the quit waits for the item each one runs: a pass
// stuck in a System Events script or an open automation question holds it for a few seconds only.
TEST(OrderlyQuit, WaitsForTheBackgroundWorkToStop) {
    using Background = OrderlyQuit::Background;
    struct Case {
        const char* name;
        std::vector<std::optional<std::chrono::milliseconds>> stopAfter;  // none: never
        std::optional<std::chrono::milliseconds> runExitsAfter;
        std::chrono::milliseconds quitAt;
        Background background;
    };
    const Case cases[] = {
        {"both stop at once", {0ms, 0ms}, std::nullopt, 0ms, Background::stopped},
        {"the later one decides", {0ms, 2s}, std::nullopt, 2s, Background::stopped},
        {"and a run that ends later still", {1s, 0ms}, 3s, 3s, Background::stopped},
        {"one never stops", {std::nullopt, 0ms}, std::nullopt, 5s, Background::stillRunning},
    };
    for (const auto& c : cases) {
        UiFixture fx;
        std::vector<OrderlyQuit::BackgroundWork> background;
        for (const auto& after : c.stopAfter) {
            background.push_back([&fx, after](std::function<void()> stopped) {
                if (after) {
                    fx.dispatch.mainQueue()->asyncAfter(*after, std::move(stopped));
                }
            });
        }
        std::vector<std::pair<platform::Duration, Background>> quits;
        const auto start = fx.dispatch.now();
        OrderlyQuit quit(
            fx.runners, fx.dispatch.mainQueue(),
            [&](Background b) { quits.emplace_back(fx.dispatch.now() - start, b); }, background);
        std::optional<FakeProcesses::Launch> run;
        if (c.runExitsAfter) {
            fx.runners.reachRunner()->run(ScriptCatalog::connectorReach, {});
            fx.settle();
            run = *fx.processes.launchOf(ScriptCatalog::connectorReach);
            fx.dispatch.mainQueue()->asyncAfter(*c.runExitsAfter, [&] { run->exit(15); });
        }
        quit.request();
        fx.advance(10s);
        ASSERT_EQ(quits.size(), 1u) << c.name;
        EXPECT_EQ(quits[0].first, c.quitAt) << c.name;
        EXPECT_EQ(quits[0].second, c.background) << c.name;
    }
}

TEST(OrderlyQuit, StopsThePollers) {
    UiFixture fx(desktopWith({titled("Office PC")}));
    fx.monitor->start();
    fx.permissions->start();
    fx.advance(3s);
    std::optional<OrderlyQuit::Background> quitWith;
    OrderlyQuit quit(fx.runners, fx.dispatch.mainQueue(),
                     [&](OrderlyQuit::Background b) { quitWith = b; },
                     {[&](auto stopped) { fx.monitor->stop(std::move(stopped)); },
                      [&](auto stopped) { fx.permissions->stop(std::move(stopped)); }});
    quit.request();
    EXPECT_FALSE(quitWith) << "the pollers answer through their queues";
    fx.settle();
    EXPECT_EQ(quitWith, OrderlyQuit::Background::stopped);
    const auto lastPass = fx.monitor->lastUpdated();
    const auto calls = fx.desktop.calls().size();
    fx.advance(30s);
    EXPECT_EQ(fx.monitor->lastUpdated(), lastPass);
    EXPECT_EQ(fx.desktop.calls().size(), calls) << "no pass, no poll";
}

}  // namespace
}  // namespace nmt::testing
