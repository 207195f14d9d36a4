#pragma once

// The three diagnostics and the Network Monitor's run lengths.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace nmt {

enum class ScriptCatalog { connectorReach, networkMonitor, traceRoute };

inline constexpr std::array<ScriptCatalog, 3> allScripts{
    ScriptCatalog::connectorReach, ScriptCatalog::networkMonitor, ScriptCatalog::traceRoute};

QString title(ScriptCatalog script);
QString scriptFileName(ScriptCatalog script);
QString reportPrefix(ScriptCatalog script);

// Every report's extension, compared exactly.
inline const QString reportExtension = QStringLiteral("html");

// The diagnostic whose report prefix begins the file name; the extension is not looked at.
std::optional<ScriptCatalog> forReportFileName(const QString& fileName);

enum class MonitorDuration {
    fifteenMin,
    thirtyMin,
    oneHour,
    twoHours,
    fourHours,
    eightHours,
    twelveHours,
    untilStopped
};

inline constexpr std::array<MonitorDuration, 8> allDurations{
    MonitorDuration::fifteenMin,  MonitorDuration::thirtyMin,   MonitorDuration::oneHour,
    MonitorDuration::twoHours,    MonitorDuration::fourHours,   MonitorDuration::eightHours,
    MonitorDuration::twelveHours, MonitorDuration::untilStopped};

inline constexpr MonitorDuration defaultMonitorDuration = MonitorDuration::oneHour;

QString label(MonitorDuration duration);
QStringList scriptArguments(MonitorDuration duration);

}  // namespace nmt
