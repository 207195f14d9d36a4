#include "diagnostics/ScriptCatalog.h"

namespace nmt {
namespace {

struct ScriptFacts {
    const char* title;
    const char* fileName;
    const char* prefix;
};

ScriptFacts facts(ScriptCatalog script) {
    switch (script) {
        case ScriptCatalog::connectorReach:
            return {"Connector Reachability", "norvane-mac-client-reach.zsh",
                    "NorvaneMacClientReach_"};
        case ScriptCatalog::networkMonitor:
            return {"Network Monitor", "norvane-mac-network-monitor.zsh", "NorvaneNetMonitor_"};
        case ScriptCatalog::traceRoute:
            return {"Trace Route", "norvane-mac-traceroute.zsh", "NorvaneTraceRoute_"};
    }
    return {"", "", ""};
}

}  // namespace

QString title(ScriptCatalog script) {
    return QString::fromLatin1(facts(script).title);
}
QString scriptFileName(ScriptCatalog script) {
    return QString::fromLatin1(facts(script).fileName);
}
QString reportPrefix(ScriptCatalog script) {
    return QString::fromLatin1(facts(script).prefix);
}

std::optional<ScriptCatalog> forReportFileName(const QString& fileName) {
    for (ScriptCatalog script : allScripts) {
        if (fileName.startsWith(reportPrefix(script), Qt::CaseSensitive)) {
            return script;
        }
    }
    return std::nullopt;
}

QString label(MonitorDuration duration) {
    switch (duration) {
        case MonitorDuration::fifteenMin:
            return QStringLiteral("15 min");
        case MonitorDuration::thirtyMin:
            return QStringLiteral("30 min");
        case MonitorDuration::oneHour:
            return QStringLiteral("1 hour");
        case MonitorDuration::twoHours:
            return QStringLiteral("2 hours");
        case MonitorDuration::fourHours:
            return QStringLiteral("4 hours");
        case MonitorDuration::eightHours:
            return QStringLiteral("8 hours");
        case MonitorDuration::twelveHours:
            return QStringLiteral("12 hours");
        case MonitorDuration::untilStopped:
            return QStringLiteral("Until stopped");
    }
    return {};
}

QStringList scriptArguments(MonitorDuration duration) {
    const auto minutes = [](int m) {
        return QStringList{QStringLiteral("--duration"), QString::number(m)};
    };
    switch (duration) {
        case MonitorDuration::fifteenMin:
            return minutes(15);
        case MonitorDuration::thirtyMin:
            return minutes(30);
        case MonitorDuration::oneHour:
            return {};  // the script's own default length
        case MonitorDuration::twoHours:
            return minutes(120);
        case MonitorDuration::fourHours:
            return minutes(240);
        case MonitorDuration::eightHours:
            return minutes(480);
        case MonitorDuration::twelveHours:
            return minutes(720);
        case MonitorDuration::untilStopped:
            return {QStringLiteral("--indefinite")};
    }
    return {};
}

}  // namespace nmt
