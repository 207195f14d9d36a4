#include "platform/sim/SimulatedDesktop.h"
#include "session/DetectSessions.h"
#include "session/FocusSession.h"
#include "support/Desktops.h"
#include "support/ManualDispatcher.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using platform::AXCopyResult;
using platform::AXElement;
using platform::AXValue;

// Every Accessibility element a pass or a focus is handed goes back to the platform by the time
// it is done, whatever the platform answered.
TEST(ElementLifetime, NoneLeftAfterAPassAFocusOrAFailedQuery) {
    sim::Desktop listWithStrayElements =
        desktopWith({titled("Office PC"), untitled(), titled("Lab")});
    // A title that answers with an element, and a size that answers with a list of them.
    listWithStrayElements.clients.front().windows[1].axOverrides[QStringLiteral("AXTitle")] =
        AXCopyResult{0, AXValue(AXElement{99, nullptr})};
    listWithStrayElements.clients.front().windows[2].axOverrides[QStringLiteral("AXSize")] =
        AXCopyResult{0, AXValue(std::vector<AXElement>{{7, nullptr}, {8, nullptr}})};
    sim::Desktop windowsQueryFails = desktopWith({titled("Office PC")});
    windowsQueryFails.clients.front().axWindowsOverride =
        AXCopyResult{platform::ax_error::cannotComplete, AXValue(std::vector<AXElement>{{3, {}}})};
    sim::Desktop windowsAnswerIsOneElement = desktopWith({titled("Office PC")});
    windowsAnswerIsOneElement.clients.front().axWindowsOverride =
        AXCopyResult{0, AXValue(AXElement{4, nullptr})};

    struct Case {
        const char* name;
        sim::Desktop desktop;
    };
    const Case cases[] = {
        {"ordinary windows", desktopWith({titled("Office PC"), untitled(), titled("Lab")})},
        {"elements where none belong", listWithStrayElements},
        {"windows query fails", windowsQueryFails},
        {"windows answer is one element", windowsAnswerIsOneElement},
        {"client not running", sim::Desktop{}},
    };
    for (const auto& c : cases) {
        testing::ManualDispatcher dispatch;
        sim::SimulatedDesktop desktop(c.desktop);
        DebugCollector collector;
        detectSessions({desktop, desktop, desktop, desktop, dispatch, platform::windowsApp()},
                       &collector);
        EXPECT_EQ(desktop.liveElementCount(), 0) << c.name << ": after a pass";

        focusSession({desktop, desktop, dispatch, platform::windowsApp()},
                     {QStringLiteral("Office PC"), {}});
        dispatch.advance(120ms);  // the window was found and waits to be raised
        dispatch.advance(1s);
        EXPECT_EQ(desktop.liveElementCount(), 0) << c.name << ": after a focus";
    }
}

// The window a focus found is kept until it has been raised, and no longer.
TEST(ElementLifetime, FocusHoldsTheFoundWindowUntilTheRaise) {
    testing::ManualDispatcher dispatch;
    sim::SimulatedDesktop desktop(desktopWith({titled("Lab"), titled("Office PC")}));
    focusSession({desktop, desktop, dispatch, platform::windowsApp()},
                 {QStringLiteral("Office PC"), {}});
    dispatch.advance(100ms);
    EXPECT_EQ(desktop.liveElementCount(), 1);
    dispatch.advance(50ms);
    EXPECT_EQ(desktop.liveElementCount(), 0);
    ASSERT_FALSE(desktop.events().empty());
    EXPECT_TRUE(std::holds_alternative<sim::event::WindowRaised>(desktop.events().back()));
}

}  // namespace
}  // namespace nmt
