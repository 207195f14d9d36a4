#include "session/DetectSessions.h"

#include "platform/sim/SimulatedDesktop.h"
#include "support/Desktops.h"
#include "support/ManualDispatcher.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

using namespace testing;
using Source = SessionInfo::Source;

const QString header = "=== Detection @ 2026-01-02 03:04:05 +0000 ===";

QString axLine(const QString& title, const QString& subrole = "AXStandardWindow",
               const QString& size = "1280x800", bool min = false) {
    return "  AX win title=\"" + title + "\" subrole=" + subrole + " size=" + size +
           " min=" + (min ? "true" : "false");
}

struct PassCase {
    const char* name;
    sim::Desktop desktop;
    DetectorStatus status;
    QStringList lines;  // after the header
};

std::vector<PassCase> passCases() {
    std::vector<PassCase> cases;

    auto untrusted = desktopWith({titled("Office PC")});
    untrusted.axTrusted = false;
    cases.push_back({"accessibility untrusted",
                     untrusted,
                     DetectorStatus::needsAXPermission(),
                     {"AX trust: NOT trusted"}});

    cases.push_back({"client not running",
                     sim::Desktop{},
                     DetectorStatus::appNotRunning(),
                     {"AX trust: ok", "Windows App not running (bundle=com.microsoft.rdc.macos)"}});

    auto merged = desktopWith({titled("A"), titled("B")});
    merged.systemEvents = systemEventsSays("B\nC\nC\n");
    cases.push_back({"names merged behind titles, repeats kept",
                     merged,
                     DetectorStatus::sessions({{"A", Source::axNamed},
                                               {"B", Source::axNamed},
                                               {"C", Source::appleScript},
                                               {"C", Source::appleScript}}),
                     {"AX trust: ok", "Windows App pid=501", "AX windows: 2", axLine("A"),
                      axLine("B"), "AX detect: 2 named, 0 unnamed", "AS detect: raw=3 filtered=3",
                      "Result: sessions count=4 named=4 unnamed=0"}});

    auto trailing = desktopWith({titled("Office ")});
    trailing.systemEvents = systemEventsSays("Office\n");
    cases.push_back(
        {"trimmed name differs from untrimmed title",
         trailing,
         DetectorStatus::sessions({{"Office ", Source::axNamed}, {"Office", Source::appleScript}}),
         {"AX trust: ok", "Windows App pid=501", "AX windows: 1", axLine("Office "),
          "AX detect: 1 named, 0 unnamed", "AS detect: raw=1 filtered=1",
          "Result: sessions count=2 named=2 unnamed=0"}});

    auto unnamed = desktopWith({untitled(), untitled()});
    cases.push_back(
        {"two untitled windows, no window-server count",
         unnamed,
         DetectorStatus::sessions(
             {{std::nullopt, Source::axUnnamed}, {std::nullopt, Source::axUnnamed}}),
         {"AX trust: ok", "Windows App pid=501", "AX windows: 2", axLine("", "AXUnknown"),
          axLine("", "AXUnknown"), "AX detect: 0 named, 2 unnamed", "AS detect: raw=0 filtered=0",
          "Result: sessions count=2 named=0 unnamed=2"}});

    auto refused = desktopWith({titled("Devices", 600, 400)});
    refused.automationAnswer = -1743;
    cases.push_back(
        {"nothing found and System Events refused",
         refused,
         DetectorStatus::needsAEPermission(),
         {"AX trust: ok", "Windows App pid=501", "AX windows: 1",
          axLine("Devices", "AXStandardWindow", "600x400"), "AX detect: 0 named, 0 unnamed",
          "AS detect: error code=-1743 permissionDenied=true",
          "CG tiebreaker: 0 large hidden window(s)", "Result: needsAEPermission"}});

    auto refusedButFound = desktopWith({titled("Office PC")});
    refusedButFound.automationAnswer = -1743;
    cases.push_back(
        {"a refusal is only a trace line when something was found",
         refusedButFound,
         DetectorStatus::sessions({{"Office PC", Source::axNamed}}),
         {"AX trust: ok", "Windows App pid=501", "AX windows: 1", axLine("Office PC"),
          "AX detect: 1 named, 0 unnamed", "AS detect: error code=-1743 permissionDenied=true",
          "Result: sessions count=1 named=1 unnamed=0"}});

    auto hidden = desktopWith({});
    hidden.windowServer = sim::SimulatedDesktop::windowServerAnswer(desktopWith(
        {untitled("X", 1920, 1080), untitled("X", 1400, 800), untitled("X", 2560, 1440)}));
    cases.push_back(
        {"three large windows only in the window server",
         hidden,
         DetectorStatus::sessions({{std::nullopt, Source::cgHidden},
                                   {std::nullopt, Source::cgHidden},
                                   {std::nullopt, Source::cgHidden}}),
         {"AX trust: ok", "Windows App pid=501", "AX windows: 0", "AX detect: 0 named, 0 unnamed",
          "AS detect: raw=0 filtered=0", "CG tiebreaker: 3 large hidden window(s)",
          "Result: sessions count=3 named=0 unnamed=3"}});

    auto nothing = desktopWith({titled("Connection Center", 900, 600)});
    cases.push_back({"only the client's own windows",
                     nothing,
                     DetectorStatus::noActiveSession(),
                     {"AX trust: ok", "Windows App pid=501", "AX windows: 1",
                      axLine("Connection Center", "AXStandardWindow", "900x600"),
                      "AX detect: 0 named, 0 unnamed", "AS detect: raw=1 filtered=0",
                      "CG tiebreaker: 0 large hidden window(s)", "Result: noActiveSession"}});

    auto noScript = desktopWith({titled("Devices", 900, 600)});
    noScript.systemEvents = sim::system_events::CannotCreateScript{};
    noScript.windowServer = sim::WindowServerUnavailable{};
    cases.push_back({"no script object and no window list",
                     noScript,
                     DetectorStatus::noActiveSession(),
                     {"AX trust: ok", "Windows App pid=501", "AX windows: 1",
                      axLine("Devices", "AXStandardWindow", "900x600"),
                      "AX detect: 0 named, 0 unnamed", "Result: noActiveSession"}});

    auto instances = desktopWith({}, 501);
    instances.clients.push_back(
        {502, platform::remoteClientBundleIdentifier, {titled("Second", 1920, 1080)}, {}});
    instances.systemEvents = systemEventsSays("");
    cases.push_back(
        {"only the first instance is scanned, every instance is counted",
         instances,
         DetectorStatus::sessions({{std::nullopt, Source::cgHidden}}),
         {"AX trust: ok", "Windows App pid=501", "AX windows: 0", "AX detect: 0 named, 0 unnamed",
          "AS detect: raw=0 filtered=0", "CG tiebreaker: 1 large hidden window(s)",
          "Result: sessions count=1 named=0 unnamed=1"}});

    auto mixed = desktopWith({titled("Office PC"), untitled()});
    mixed.systemEvents = systemEventsSays("Office PC\nLab\n");
    cases.push_back(
        {"named, then System Events names, then unnamed",
         mixed,
         DetectorStatus::sessions({{"Office PC", Source::axNamed},
                                   {"Lab", Source::appleScript},
                                   {std::nullopt, Source::axUnnamed}}),
         {"AX trust: ok", "Windows App pid=501", "AX windows: 2", axLine("Office PC"),
          axLine("", "AXUnknown"), "AX detect: 1 named, 1 unnamed", "AS detect: raw=2 filtered=2",
          "Result: sessions count=3 named=2 unnamed=1"}});
    return cases;
}

using SimulatedDesktop = sim::SimulatedDesktop;

TEST(DetectSessions, OutcomesAndTraceLines) {
    testing::ManualDispatcher clock;
    for (const auto& c : passCases()) {
        SimulatedDesktop desktop(c.desktop);
        const DetectionPorts ports{desktop, desktop, desktop,
                                   desktop, clock,   platform::windowsApp()};
        DebugCollector collector;
        EXPECT_EQ(detectSessions(ports, &collector), c.status) << c.name;
        QStringList expected{header};
        expected += c.lines;
        EXPECT_EQ(collector.lines, expected) << c.name;
        // Without a collector the pass decides the same.
        EXPECT_EQ(detectSessions(ports, nullptr), c.status) << c.name;
    }
}

TEST(DetectSessions, CanonicallyEquivalentNameIsNotRepeated) {
    testing::ManualDispatcher clock;
    auto d = desktopWith({titled(QString::fromUtf8("Caf\u00e9"))});
    d.systemEvents = systemEventsSays(QString::fromUtf8("Cafe\u0301\ncafe\u0301\n"));
    SimulatedDesktop desktop(d);
    const DetectionPorts ports{desktop, desktop, desktop, desktop, clock, platform::windowsApp()};
    EXPECT_EQ(detectSessions(ports, nullptr),
              DetectorStatus::sessions({{QString::fromUtf8("Caf\u00e9"), Source::axNamed},
                                        {QString::fromUtf8("cafe\u0301"), Source::appleScript}}));
}

// Another edition's client: the lines name it, and the script asks for its process.
TEST(DetectSessions, TracksTheClientThePlatformNames) {
    testing::ManualDispatcher clock;
    platform::RemoteClient freerdp;
    freerdp.lookup = platform::BundleIdentifier{QStringLiteral("com.freerdp.client")};
    freerdp.displayName = QStringLiteral("xfreerdp");
    SimulatedDesktop absent(desktopWith({titled("Office PC")}));  // a Windows App instance
    DebugCollector notRunning;
    EXPECT_EQ(detectSessions({absent, absent, absent, absent, clock, freerdp}, &notRunning),
              DetectorStatus::appNotRunning());
    EXPECT_EQ(notRunning.lines.back(), "xfreerdp not running (bundle=com.freerdp.client)");

    auto d = desktopWith({titled("Office PC")});
    d.clients.front().bundleIdentifier = QStringLiteral("com.freerdp.client");
    SimulatedDesktop desktop(d);
    DebugCollector running;
    EXPECT_EQ(detectSessions({desktop, desktop, desktop, desktop, clock, freerdp}, &running),
              DetectorStatus::sessions({{"Office PC", Source::axNamed}}));
    EXPECT_EQ(running.lines.at(2), "xfreerdp pid=501");
    ASSERT_EQ(desktop.scriptSources().size(), 1u);
    EXPECT_TRUE(desktop.scriptSources().front().contains("process \"xfreerdp\""));
}

// A platform that names each instance's program: the pass names every client process, while
// only the first instance's windows are scanned.
TEST(DetectSessions, NamesEveryClientProcessThePlatformNames) {
    struct NamedInstances : platform::ApplicationsPort {
        explicit NamedInstances(SimulatedDesktop& d) : desktop(d) {}
        std::vector<platform::RunningApplication> runningApplications(
            const platform::ClientLookup& lookup) override {
            auto instances = desktop.runningApplications(lookup);
            for (auto& instance : instances) {
                instance.executableName =
                    instance.processIdentifier == clientPid ? "xfreerdp" : "xfreerdp3";
            }
            return instances;
        }
        std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override {
            return desktop.runningApplication(pid);
        }
        bool activate(const platform::RunningApplication& app, unsigned options) override {
            return desktop.activate(app, options);
        }
        void activateSelfIgnoringOtherApps() override {}
        SimulatedDesktop& desktop;
    };
    auto d = desktopWith({titled("Office PC")});
    d.clients.push_back({777, platform::remoteClientBundleIdentifier, {titled("Lab PC")}, {}});
    SimulatedDesktop desktop(d);
    NamedInstances named(desktop);
    testing::ManualDispatcher clock;
    DebugCollector collector;
    detectSessions({desktop, desktop, desktop, named, clock, platform::windowsApp()}, &collector);
    EXPECT_EQ(collector.lines.at(2), "Windows App pid=501");
    EXPECT_EQ(collector.lines.at(3), "Client processes: xfreerdp pid=501, xfreerdp3 pid=777");
    EXPECT_EQ(collector.lines.at(4), "AX windows: 1");

    // A platform that does not name them (macOS) writes no such line.
    DebugCollector unnamed;
    detectSessions({desktop, desktop, desktop, desktop, clock, platform::windowsApp()}, &unnamed);
    EXPECT_EQ(unnamed.lines.at(3), "AX windows: 1");
}

TEST(DetectSessions, HeaderDateIsUtc) {
    const QDateTime local(QDate(2025, 3, 3), QTime(9, 5, 7), QTimeZone(3600));
    EXPECT_EQ(detectionHeaderDate(local), "2025-03-03 08:05:07 +0000");
    EXPECT_EQ(detectionHeaderDate(QDateTime(QDate(999, 1, 2), QTime(0, 0), Qt::UTC)),
              "0999-01-02 00:00:00 +0000");
}

}  // namespace
}  // namespace nmt
