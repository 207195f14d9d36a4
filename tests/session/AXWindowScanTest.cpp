#include "session/AXWindowScan.h"

#include "platform/sim/SimulatedDesktop.h"
#include "support/Desktops.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

using namespace testing;
using platform::AXCopyResult;
using platform::AXValue;
using platform::AXValueBox;

struct ScanCase {
    const char* name;
    std::vector<sim::Window> windows;
    QStringList titles;
    int unnamed;
};

sim::Window withOverride(sim::Window w, const QString& attribute, AXCopyResult answer) {
    w.axOverrides[attribute] = std::move(answer);
    return w;
}

TEST(ScanAXWindows, Classification) {
    const ScanCase cases[] = {
        {"199 wide is too small", {titled("Narrow", 199, 800)}, {}, 0},
        {"199 high is too small", {titled("Flat", 800, 199)}, {}, 0},
        {"200 by 200 is large enough", {titled("Square", 200, 200)}, {"Square"}, 0},
        {"minimised titled window is a session",
         {minimized(titled("Office PC"))},
         {"Office PC"},
         0},
        {"minimised untitled window is not counted", {minimized(untitled())}, {}, 0},
        {"untitled standard window is not counted",
         {untitled("AXStandardWindow", 1024, 768)},
         {},
         0},
        {"untitled AXUnknown window is counted", {untitled("AXUnknown", 1024, 768)}, {}, 1},
        {"small untitled AXUnknown window is not counted",
         {untitled("AXUnknown", 150, 768)},
         {},
         0},
        {"subrole compared exactly", {untitled("axunknown")}, {}, 0},
        {"repeated title once",
         {titled("Lab"), titled("Lab"), titled("Office")},
         {"Lab", "Office"},
         0},
        {"excluded titles",
         {titled(" About "), titled("   "), titled("-"), titled("MSCTFIME UI")},
         {},
         0},
        {"lower-case about is a session", {titled("about")}, {"about"}, 0},
        {"title kept untrimmed", {titled(" Lab ")}, {" Lab "}, 0},
        {"title read failure makes the window untitled",
         {withOverride(untitled(), "AXTitle",
                       {platform::ax_error::cannotComplete, AXValue(QString("X"))})},
         {},
         1},
        {"title of the wrong type is empty",
         {withOverride(titled("T"), "AXTitle", {0, AXValue(3.0)})},
         {},
         0},
        {"size of another value type is zero",
         {withOverride(titled("T"), "AXSize", {0, AXValue(AXValueBox{1, 1280, 800})})},
         {},
         0},
        {"size with an error code is ignored",
         {withOverride(titled("T"), "AXSize",
                       {platform::ax_error::failure, AXValue(AXValueBox{2, 1280, 800})})},
         {},
         0},
        {"size as text is zero",
         {withOverride(titled("T"), "AXSize", {0, AXValue(QString("1280x800"))})},
         {},
         0},
        {"subrole text is used whatever the error code",
         {withOverride(untitled("AXStandardWindow"), "AXSubrole",
                       {platform::ax_error::failure, AXValue(QString("AXUnknown"))})},
         {},
         1},
        {"minimised of the wrong type is false",
         {withOverride(untitled(), "AXMinimized", {0, AXValue(QString("true"))})},
         {},
         1},
    };
    for (const auto& c : cases) {
        sim::SimulatedDesktop desktop(desktopWith(c.windows));
        const auto result = scanAXWindows(desktop, clientPid, platform::windowsApp(), nullptr);
        EXPECT_EQ(result.titles, c.titles) << c.name;
        EXPECT_EQ(result.unnamedCount, c.unnamed) << c.name;
    }
}

TEST(ScanAXWindows, TraceLines) {
    auto small = titled("Devices", 400.9, 199.99);
    sim::SimulatedDesktop desktop(desktopWith({titled("Office PC"), small, minimized(untitled())}));
    DebugCollector collector;
    scanAXWindows(desktop, clientPid, platform::windowsApp(), &collector);
    EXPECT_EQ(collector.lines,
              QStringList({
                  "AX windows: 3",
                  "  AX win title=\"Office PC\" subrole=AXStandardWindow size=1280x800 min=false",
                  "  AX win title=\"Devices\" subrole=AXStandardWindow size=400x199 min=false",
                  "  AX win title=\"\" subrole=AXUnknown size=1280x800 min=true",
                  "AX detect: 1 named, 0 unnamed",
              }));
}

TEST(ScanAXWindows, WindowListFailuresEndTheScan) {
    const std::pair<AXCopyResult, const char*> failures[] = {
        {{platform::ax_error::cannotComplete, std::nullopt},
         "AX windows query failed (result=-25204)"},
        {{platform::ax_error::apiDisabled, AXValue(std::vector<platform::AXElement>{})},
         "AX windows query failed (result=-25211)"},
        {{0, std::nullopt}, "AX windows query failed (result=0)"},
        {{0, AXValue(QString("not a list"))}, "AX windows query failed (result=0)"},
        {{0, AXValue(platform::AXElement{7, {}})}, "AX windows query failed (result=0)"},
    };
    for (const auto& [answer, line] : failures) {
        auto d = desktopWith({titled("Office PC")});
        d.clients[0].axWindowsOverride = answer;
        sim::SimulatedDesktop desktop(d);
        DebugCollector collector;
        const auto result = scanAXWindows(desktop, clientPid, platform::windowsApp(), &collector);
        EXPECT_TRUE(result.titles.isEmpty()) << line;
        EXPECT_EQ(result.unnamedCount, 0) << line;
        EXPECT_EQ(collector.lines, QStringList{line});
    }
}

TEST(ScanAXWindows, OwnProcessWindowIsSkipped) {
    auto own = titled("Mine");
    own.ownerPid = 4242;
    auto unknownOwner = titled("Other");
    unknownOwner.axOverrides["AXRole"] = {};  // irrelevant attribute stays harmless
    sim::SimulatedDesktop desktop(desktopWith({own, unknownOwner}));
    DebugCollector collector;
    const auto result = scanAXWindows(desktop, clientPid, platform::windowsApp(), &collector);
    EXPECT_EQ(result.titles, QStringList{"Other"});
    EXPECT_EQ(collector.lines.at(1),
              "OWN-PID exclusion fired (winPid=4242). Should be unreachable.");
    EXPECT_EQ(collector.lines.size(), 4);
}

TEST(ScanAXWindows, UnicodeTitlesPassUnchanged) {
    const QString composed = QString::fromUtf8("Caf\u00e9 PC");
    const QString decomposed = QString::fromUtf8("Cafe\u0301 PC");
    const QString emoji = QString::fromUtf8("\U0001F468\u200D\U0001F4BB Dev box");
    const QString rtl = QString::fromUtf8("\u05DE\u05D7\u05E9\u05D1 \u05DE\u05E9\u05E8\u05D3");
    const QString control = QString::fromUtf8("Tab\there\x01");
    sim::SimulatedDesktop desktop(desktopWith(
        {titled(composed), titled(decomposed), titled(emoji), titled(rtl), titled(control)}));
    DebugCollector collector;
    const auto result = scanAXWindows(desktop, clientPid, platform::windowsApp(), &collector);
    // The decomposed form is the same title as the composed one, so it adds nothing.
    EXPECT_EQ(result.titles, QStringList({composed, emoji, rtl, control}));
    EXPECT_TRUE(collector.lines.contains("  AX win title=\"" + control +
                                         "\" subrole=AXStandardWindow size=1280x800 min=false"));
}

TEST(ScanAXWindows, TitleWithPlaceholderTextIsTracedLiterally) {
    sim::SimulatedDesktop desktop(desktopWith({titled("50%3 %1")}));
    DebugCollector collector;
    scanAXWindows(desktop, clientPid, platform::windowsApp(), &collector);
    EXPECT_EQ(collector.lines.at(1),
              "  AX win title=\"50%3 %1\" subrole=AXStandardWindow size=1280x800 min=false");
}

TEST(ScanAXWindows, OddSizesAreTracedWithoutOverflow) {
    sim::SimulatedDesktop desktop(desktopWith({titled("Huge", 1e300, -0.5)}));
    DebugCollector collector;
    const auto result = scanAXWindows(desktop, clientPid, platform::windowsApp(), &collector);
    EXPECT_TRUE(result.titles.isEmpty());
    EXPECT_EQ(
        collector.lines.at(1),
        "  AX win title=\"Huge\" subrole=AXStandardWindow size=9223372036854775807x0 min=false");
}

}  // namespace
}  // namespace nmt
