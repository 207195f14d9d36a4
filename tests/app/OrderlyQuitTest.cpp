#include "app/OrderlyQuit.h"

#include "ui/UiFixture.h"

#include <gtest/gtest.h>

namespace nmt::testing {
namespace {

using namespace std::chrono_literals;

struct QuitRig {
    UiFixture fx;
    int quits = 0;
    OrderlyQuit quit{fx.runners, fx.dispatch.mainQueue(), [this] { ++quits; }};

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

}  // namespace
}  // namespace nmt::testing
