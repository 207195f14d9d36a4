#pragma once

// The diagnostics and the Network Monitor's run lengths. A diagnostic is a case of ScriptCatalog
// with one descriptor that holds everything belonging to it; the runners, the window's rows and
// the report listing take every fact from there. A new diagnostic is a case and its place in
// allScripts here, its descriptor in ScriptCatalog.cpp, and its script in resources/scripts.

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>

namespace nmt {

enum class ScriptCatalog { connectorReach, networkMonitor, traceRoute };

// Every diagnostic in declaration order, the order of the window's rows and of report matching.
inline constexpr std::array allScripts{ScriptCatalog::connectorReach, ScriptCatalog::networkMonitor,
                                       ScriptCatalog::traceRoute};

// A diagnostic's place in allScripts, for tables kept by diagnostic.
constexpr std::size_t indexOf(ScriptCatalog script) {
    return static_cast<std::size_t>(script);
}
static_assert(
    [] {
        for (std::size_t i = 0; i < allScripts.size(); ++i) {
            if (indexOf(allScripts[i]) != i) {
                return false;
            }
        }
        return true;
    }(),
    "allScripts lists the cases in declaration order");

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

// What follows the script path on the command line when the user starts a diagnostic.
enum class LaunchArguments {
    none,
    monitorDuration,  // the selected duration's scriptArguments; the row offers the picker
};

struct Diagnostic {
    ScriptCatalog script;
    QString title;
    QString scriptFileName;
    QString reportPrefix;
    // The help-centre article its information icon opens; none for an icon without a link.
    std::optional<QString> helpLink;
    QString infoTooltip;
    QString runTooltip;
    QString openLatestTooltip;
    LaunchArguments arguments = LaunchArguments::none;
};

const Diagnostic& diagnostic(ScriptCatalog script);

QString title(ScriptCatalog script);
QString scriptFileName(ScriptCatalog script);
QString reportPrefix(ScriptCatalog script);

// Every report's extension, compared exactly.
inline const QString reportExtension = QStringLiteral("html");

// The diagnostic whose report prefix begins the file name; the extension is not looked at.
std::optional<ScriptCatalog> forReportFileName(const QString& fileName);

inline constexpr std::array allDurations{
    MonitorDuration::fifteenMin,  MonitorDuration::thirtyMin,   MonitorDuration::oneHour,
    MonitorDuration::twoHours,    MonitorDuration::fourHours,   MonitorDuration::eightHours,
    MonitorDuration::twelveHours, MonitorDuration::untilStopped};

inline constexpr MonitorDuration defaultMonitorDuration = MonitorDuration::oneHour;

QString label(MonitorDuration duration);
QStringList scriptArguments(MonitorDuration duration);

// The arguments a start of the diagnostic passes while `selected` is the chosen duration.
QStringList launchArguments(ScriptCatalog script, MonitorDuration selected);

}  // namespace nmt
