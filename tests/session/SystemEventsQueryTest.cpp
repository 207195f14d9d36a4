#include "session/SystemEventsQuery.h"

#include "platform/sim/SimulatedDesktop.h"
#include "support/Desktops.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

using namespace testing;
using platform::PropertyValue;

TEST(SystemEventsQuery, ScriptSourceIsExact) {
    const char* expected =
        "tell application \"System Events\"\n"
        "    if exists (process \"Windows App\") then\n"
        "        set output to \"\"\n"
        "        set wList to every window of process \"Windows App\"\n"
        "        repeat with w in wList\n"
        "            try\n"
        "                set wName to name of w\n"
        "                set output to output & wName & linefeed\n"
        "            end try\n"
        "        end repeat\n"
        "        return output\n"
        "    end if\n"
        "end tell";
    EXPECT_EQ(systemEventsWindowNamesScript(platform::windowsApp()), QString(expected));

    sim::SimulatedDesktop desktop(desktopWith({}));
    querySystemEventsWindowNames(desktop, platform::windowsApp(), nullptr);
    ASSERT_EQ(desktop.scriptSources().size(), 1u);
    EXPECT_EQ(desktop.scriptSources().front(), QString(expected));
}

struct OutputCase {
    const char* name;
    std::optional<QString> output;
    QStringList names;
    const char* line;
};

TEST(SystemEventsQuery, OutputIsSplitTrimmedAndFiltered) {
    const OutputCase cases[] = {
        {"names, excluded and blank lines",
         "Office PC\n  Devices  \n\nMSCTFIME UI\n",
         {"Office PC"},
         "AS detect: raw=3 filtered=1"},
        {"carriage returns trimmed",
         "Office PC\r\nLab\r\n",
         {"Office PC", "Lab"},
         "AS detect: raw=2 filtered=2"},
        {"repeats kept", "Lab\nLab\n", {"Lab", "Lab"}, "AS detect: raw=2 filtered=2"},
        {"no final line feed", "Lab", {"Lab"}, "AS detect: raw=1 filtered=1"},
        {"only blank lines", "\n \n\t\n", {}, "AS detect: raw=0 filtered=0"},
        {"no text at all", std::nullopt, {}, "AS detect: raw=0 filtered=0"},
        {"names are trimmed", "  Office PC \n", {"Office PC"}, "AS detect: raw=1 filtered=1"},
    };
    for (const auto& c : cases) {
        auto d = desktopWith({});
        d.systemEvents = sim::system_events::Output{c.output};
        sim::SimulatedDesktop desktop(d);
        DebugCollector collector;
        const auto result =
            querySystemEventsWindowNames(desktop, platform::windowsApp(), &collector);
        EXPECT_EQ(result.names, c.names) << c.name;
        EXPECT_FALSE(result.permissionDenied) << c.name;
        EXPECT_EQ(collector.lines, QStringList{c.line}) << c.name;
    }
}

struct ErrorCase {
    const char* name;
    platform::PropertyDict info;
    bool denied;
    const char* line;
};

TEST(SystemEventsQuery, ErrorsReportTheirNumber) {
    const QString key = "NSAppleScriptErrorNumber";
    const ErrorCase cases[] = {
        {"not permitted",
         {{key, PropertyValue{std::int64_t(-1743)}}},
         true,
         "AS detect: error code=-1743 permissionDenied=true"},
        {"privilege violation",
         {{key, PropertyValue{std::int64_t(-10004)}}},
         true,
         "AS detect: error code=-10004 permissionDenied=true"},
        {"other error",
         {{key, PropertyValue{std::int64_t(-1728)}}},
         false,
         "AS detect: error code=-1728 permissionDenied=false"},
        {"no number",
         {{"NSAppleScriptErrorMessage", PropertyValue{QString("boom")}}},
         false,
         "AS detect: error code=0 permissionDenied=false"},
        {"number as text",
         {{key, PropertyValue{QString("-1743")}}},
         false,
         "AS detect: error code=0 permissionDenied=false"},
    };
    for (const auto& c : cases) {
        auto d = desktopWith({titled("Office PC")});
        d.systemEvents = sim::system_events::Error{c.info};
        sim::SimulatedDesktop desktop(d);
        DebugCollector collector;
        const auto result =
            querySystemEventsWindowNames(desktop, platform::windowsApp(), &collector);
        EXPECT_TRUE(result.names.isEmpty()) << c.name;
        EXPECT_EQ(result.permissionDenied, c.denied) << c.name;
        EXPECT_EQ(collector.lines, QStringList{c.line}) << c.name;
    }
}

TEST(SystemEventsQuery, ScriptThatCannotBeCreated) {
    auto d = desktopWith({titled("Office PC")});
    d.systemEvents = sim::system_events::CannotCreateScript{};
    sim::SimulatedDesktop desktop(d);
    DebugCollector collector;
    const auto result = querySystemEventsWindowNames(desktop, platform::windowsApp(), &collector);
    EXPECT_TRUE(result.names.isEmpty());
    EXPECT_FALSE(result.permissionDenied);
    EXPECT_TRUE(collector.lines.isEmpty());
}

}  // namespace
}  // namespace nmt
