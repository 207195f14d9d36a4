#include "diagnostics/RunState.h"
#include "diagnostics/ScriptCatalog.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace nmt {
namespace {

TEST(ScriptCatalog, ReportFileNames) {
    const std::pair<const char*, std::optional<ScriptCatalog>> cases[] = {
        {"NorvaneTraceRoute_", ScriptCatalog::traceRoute},
        {"NorvaneTraceRoute_2026-01-02.html", ScriptCatalog::traceRoute},
        {"NorvaneMacClientReach_x.html", ScriptCatalog::connectorReach},
        {"NorvaneNetMonitor_1.html", ScriptCatalog::networkMonitor},
        {"NorvaneNetMonitor.html", std::nullopt},
        {"norvanenetmonitor_1.html", std::nullopt},
        {" NorvaneNetMonitor_1.html", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, script] : cases) {
        EXPECT_EQ(forReportFileName(name), script) << name;
    }
}

TEST(ScriptCatalog, DurationArguments) {
    const std::pair<MonitorDuration, QStringList> cases[] = {
        {MonitorDuration::fifteenMin, {"--duration", "15"}},
        {MonitorDuration::thirtyMin, {"--duration", "30"}},
        {MonitorDuration::oneHour, {}},
        {MonitorDuration::twoHours, {"--duration", "120"}},
        {MonitorDuration::fourHours, {"--duration", "240"}},
        {MonitorDuration::eightHours, {"--duration", "480"}},
        {MonitorDuration::twelveHours, {"--duration", "720"}},
        {MonitorDuration::untilStopped, {"--indefinite"}},
    };
    for (const auto& [duration, arguments] : cases) {
        EXPECT_EQ(scriptArguments(duration), arguments) << label(duration).toStdString();
    }
    QStringList labels;
    for (auto d : allDurations) {
        labels << label(d);
    }
    EXPECT_EQ(labels, QStringList({"15 min", "30 min", "1 hour", "2 hours", "4 hours", "8 hours",
                                   "12 hours", "Until stopped"}));
}

// Each descriptor is found under its own case and names a script that ships; no report prefix
// begins another, so a report belongs to at most one diagnostic.
TEST(ScriptCatalog, EveryDiagnosticHasItsScriptAndItsOwnPrefix) {
    for (ScriptCatalog script : allScripts) {
        const Diagnostic& d = diagnostic(script);
        EXPECT_EQ(d.script, script) << d.title.toStdString();
        const QFileInfo file(QStringLiteral(NMT_SOURCE_DIR "/resources/scripts/") +
                             d.scriptFileName);
        EXPECT_TRUE(file.isFile() && file.isExecutable()) << d.scriptFileName.toStdString();
        for (ScriptCatalog other : allScripts) {
            if (other != script) {
                EXPECT_FALSE(reportPrefix(other).startsWith(d.reportPrefix))
                    << d.reportPrefix.toStdString();
            }
        }
    }
}

TEST(ScriptCatalog, OnlyTheNetworkMonitorTakesTheSelectedDuration) {
    struct Case {
        ScriptCatalog script;
        MonitorDuration selected;
        QStringList arguments;
    };
    const Case cases[] = {
        {ScriptCatalog::networkMonitor, MonitorDuration::twelveHours, {"--duration", "720"}},
        {ScriptCatalog::networkMonitor, MonitorDuration::oneHour, {}},
        {ScriptCatalog::networkMonitor, MonitorDuration::untilStopped, {"--indefinite"}},
        {ScriptCatalog::traceRoute, MonitorDuration::twelveHours, {}},
        {ScriptCatalog::connectorReach, MonitorDuration::untilStopped, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(launchArguments(c.script, c.selected), c.arguments)
            << title(c.script).toStdString() << ", " << label(c.selected).toStdString();
    }
}

TEST(RunState, LaunchErrorDescriptions) {
    EXPECT_EQ(LaunchError{LaunchError::ScriptNotFound{"/x/y.zsh"}}.description(),
              "Script not found at /x/y.zsh");
    EXPECT_EQ(LaunchError{LaunchError::AlreadyRunning{}}.description(),
              "A script is already running");
    EXPECT_TRUE(RunState{}.value.index() == 3);
    EXPECT_FALSE(RunState{}.isRunning());
}

}  // namespace
}  // namespace nmt
