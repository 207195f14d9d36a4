#include "app/QuitRequests.h"

#include "app/OrderlyQuit.h"
#include "ui/UiFixture.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace nmt::testing {
namespace {

// A quit event that reaches the application (Qt's answer to the Dock's or the application menu's
// Quit, to logout and to QCoreApplication::quit) is refused while the orderly quit is under way
// and starts it; once it has finished, quit events go on to Qt.
TEST(QuitRequests, AQuitEventStartsTheOrderlyQuitAndWaitsForIt) {
    UiFixture fx;
    int quits = 0;
    OrderlyQuit orderly(fx.runners, fx.dispatch.mainQueue(),
                        [&](OrderlyQuit::Background) { ++quits; });
    // The application itself: a refused event ends nothing, and none is let through here.
    QuitRequests onTheApplication(*QCoreApplication::instance(), orderly);
    QObject stand;
    QuitRequests onAStandIn(stand, orderly);
    fx.runners.monitorRunner()->run(ScriptCatalog::networkMonitor, {});
    fx.settle();
    const auto run = *fx.processes.launchOf(ScriptCatalog::networkMonitor);

    QEvent first(QEvent::Quit);
    EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &first));
    EXPECT_FALSE(first.isAccepted());
    EXPECT_EQ(*run.terminateRequests, 1) << "stopped as Cancel stops it";
    QEvent again(QEvent::Quit);
    EXPECT_TRUE(QCoreApplication::sendEvent(QCoreApplication::instance(), &again));
    EXPECT_FALSE(again.isAccepted());
    EXPECT_EQ(*run.terminateRequests, 1) << "a second request changes nothing";
    EXPECT_EQ(quits, 0);

    run.exit(15, "Report: stopped early\n");
    fx.settle();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(fx.runners.monitorRunner()->logBuffer(), QStringLiteral("Report: stopped early\n"));
    QEvent after(QEvent::Quit);
    EXPECT_FALSE(QCoreApplication::sendEvent(&stand, &after)) << "passed on";
    EXPECT_TRUE(after.isAccepted());
}

}  // namespace
}  // namespace nmt::testing
