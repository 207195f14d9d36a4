#include "session/HiddenWindowCount.h"

#include "platform/sim/SimulatedDesktop.h"
#include "support/Desktops.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

using namespace testing;
using platform::PropertyDict;
using platform::PropertyList;
using platform::PropertyValue;

PropertyValue num(double v) {
    return PropertyValue{v};
}
PropertyValue integer(std::int64_t v) {
    return PropertyValue{v};
}

PropertyDict entry(std::optional<PropertyValue> owner, std::optional<PropertyValue> layer,
                   std::optional<PropertyValue> bounds) {
    PropertyDict d;
    if (owner)
        d["kCGWindowOwnerPID"] = *owner;
    if (layer)
        d["kCGWindowLayer"] = *layer;
    if (bounds)
        d["kCGWindowBounds"] = *bounds;
    return d;
}

PropertyValue bounds(PropertyValue width, PropertyValue height) {
    return PropertyValue{PropertyDict{{"Width", std::move(width)}, {"Height", std::move(height)}}};
}

struct EntryCase {
    const char* name;
    PropertyDict window;
    bool counts;
};

TEST(CountLargeHiddenWindows, WhichWindowsCount) {
    const auto pid = integer(clientPid);
    const auto layer0 = integer(0);
    const EntryCase cases[] = {
        {"1400 by 800 on layer 0", entry(pid, layer0, bounds(num(1400), num(800))), true},
        {"1399 by 900", entry(pid, layer0, bounds(num(1399), num(900))), false},
        {"1400 by 799", entry(pid, layer0, bounds(num(1400), num(799))), false},
        {"integer bounds", entry(pid, layer0, bounds(integer(1920), integer(1080))), true},
        {"layer 3", entry(pid, integer(3), bounds(num(2000), num(1200))), false},
        {"no layer", entry(pid, std::nullopt, bounds(num(2000), num(1200))), true},
        {"layer that is not an integer", entry(pid, num(3.0), bounds(num(2000), num(1200))), true},
        {"no owner", entry(std::nullopt, layer0, bounds(num(2000), num(1200))), false},
        {"owner as text",
         entry(PropertyValue{QString("501")}, layer0, bounds(num(2000), num(1200))), false},
        {"other owner", entry(integer(77), layer0, bounds(num(2000), num(1200))), false},
        {"no bounds", entry(pid, layer0, std::nullopt), false},
        {"empty bounds", entry(pid, layer0, PropertyValue{PropertyDict{}}), false},
        {"bounds not a dictionary", entry(pid, layer0, PropertyValue{QString("2000x1200")}), false},
        {"width as text", entry(pid, layer0, bounds(PropertyValue{QString("2000")}, num(1200))),
         false},
        {"width as boolean", entry(pid, layer0, bounds(PropertyValue{true}, num(1200))), false},
    };
    for (const auto& c : cases) {
        auto d = desktopWith({});
        d.windowServer = PropertyValue{PropertyList{PropertyValue{c.window}}};
        sim::SimulatedDesktop desktop(d);
        DebugCollector collector;
        const int count =
            countLargeHiddenWindows(desktop, desktop, platform::windowsApp(), &collector);
        EXPECT_EQ(count, c.counts ? 1 : 0) << c.name;
        EXPECT_EQ(collector.lines,
                  QStringList{QString("CG tiebreaker: %1 large hidden window(s)").arg(count)})
            << c.name;
    }
}

TEST(CountLargeHiddenWindows, EveryInstanceCounts) {
    auto d = desktopWith({titled("A", 1920, 1080)}, 501);
    d.clients.push_back({502,
                         platform::remoteClientBundleIdentifier,
                         {titled("B", 1920, 1080), untitled("X", 1400, 800)},
                         {}});
    d.clients.push_back({503, "com.example.other", {titled("C", 1920, 1080)}, {}});
    sim::SimulatedDesktop desktop(d);
    EXPECT_EQ(countLargeHiddenWindows(desktop, desktop, platform::windowsApp(), nullptr), 3);
}

TEST(CountLargeHiddenWindows, SilentZeroWithoutClientOrList) {
    struct Case {
        const char* name;
        sim::Desktop desktop;
    };
    auto unavailable = desktopWith({titled("A", 1920, 1080)});
    unavailable.windowServer = sim::WindowServerUnavailable{};
    auto notAList = desktopWith({titled("A", 1920, 1080)});
    notAList.windowServer = PropertyValue{QString("windows")};
    auto notDictionaries = desktopWith({titled("A", 1920, 1080)});
    notDictionaries.windowServer = PropertyValue{PropertyList{
        PropertyValue{entry(integer(clientPid), integer(0), bounds(num(2000), num(1200)))},
        integer(5)}};
    const Case cases[] = {
        {"client not running", sim::Desktop{}},
        {"list unavailable", unavailable},
        {"list is not a list", notAList},
        {"list holds something other than dictionaries", notDictionaries},
    };
    for (const auto& c : cases) {
        sim::SimulatedDesktop desktop(c.desktop);
        DebugCollector collector;
        EXPECT_EQ(countLargeHiddenWindows(desktop, desktop, platform::windowsApp(), &collector), 0)
            << c.name;
        EXPECT_TRUE(collector.lines.isEmpty()) << c.name;
    }
}

TEST(CountLargeHiddenWindows, EmptyListStillTraces) {
    auto d = desktopWith({});
    sim::SimulatedDesktop desktop(d);
    DebugCollector collector;
    EXPECT_EQ(countLargeHiddenWindows(desktop, desktop, platform::windowsApp(), &collector), 0);
    EXPECT_EQ(collector.lines, QStringList{"CG tiebreaker: 0 large hidden window(s)"});
}

}  // namespace
}  // namespace nmt
