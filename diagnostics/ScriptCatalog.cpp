#include "diagnostics/ScriptCatalog.h"

namespace nmt {

const Diagnostic& diagnostic(ScriptCatalog script) {
    static const Diagnostic reach{
        ScriptCatalog::connectorReach,
        QStringLiteral("Connector Reachability"),
        QStringLiteral("norvane-mac-client-reach.zsh"),
        QStringLiteral("NorvaneMacClientReach_"),
        QStringLiteral("https://help.norvane.com/articles/mac-toolkit-connector-reachability"),
        QStringLiteral(
            "The Connector Reachability script runs a one-shot health check of Norvane endpoints "
            "(TLS handshake plus certificate inspection), the system proxy configuration, the "
            "running Norvane Mac Connector, and the assigned RDP relay if a session is active. "
            "Produces an HTML report on the Desktop."),
        QStringLiteral("Run a one-shot reachability check against Norvane endpoints and active "
                       "relays. Produces an HTML report on the Desktop."),
        QStringLiteral("Open the most recent Connector Reachability HTML report."),
    };
    static const Diagnostic monitor{
        ScriptCatalog::networkMonitor,
        QStringLiteral("Network Monitor"),
        QStringLiteral("norvane-mac-network-monitor.zsh"),
        QStringLiteral("NorvaneNetMonitor_"),
        QStringLiteral("https://help.norvane.com/articles/mac-toolkit-network-monitor"),
        QStringLiteral(
            "The Network Monitor passively probes five targets (public DNS, your local gateway, "
            "the Norvane front end, the active relay if a session is open) every two seconds for "
            "the duration you pick (default 1 hour, up to 12 hours, or until you stop it). "
            "Clusters any outages it sees and produces a correlation verdict explaining which "
            "side of the path failed."),
        QStringLiteral("Run a network monitor probing Norvane and your network for the duration "
                       "selected to the left. Produces an HTML report with outage clusters and "
                       "per-target stats."),
        QStringLiteral("Open the most recent Network Monitor HTML report."),
        LaunchArguments::monitorDuration,
    };
    static const Diagnostic trace{
        ScriptCatalog::traceRoute,
        QStringLiteral("Trace Route"),
        QStringLiteral("norvane-mac-traceroute.zsh"),
        QStringLiteral("NorvaneTraceRoute_"),
        std::nullopt,
        QStringLiteral(
            "Runs a network trace to the Norvane front end, the latest known relay IP, and your "
            "default gateway. Shows the hop-by-hop path your packets take through the internet "
            "and highlights where latency or routing problems originate. Useful when "
            "reachability or monitor diagnostics flag a problem but don't tell you where in the "
            "path it lives."),
        QStringLiteral("Run a hop-by-hop network trace to the Norvane front end, the latest known "
                       "relay, and the default gateway. Produces an HTML report on the Desktop."),
        QStringLiteral("Open the most recent Trace Route HTML report."),
    };
    // A case without its descriptor does not compile (-Wswitch).
    switch (script) {
        case ScriptCatalog::connectorReach:
            return reach;
        case ScriptCatalog::networkMonitor:
            return monitor;
        case ScriptCatalog::traceRoute:
            return trace;
    }
    return reach;
}

QString title(ScriptCatalog script) {
    return diagnostic(script).title;
}
QString scriptFileName(ScriptCatalog script) {
    return diagnostic(script).scriptFileName;
}
QString reportPrefix(ScriptCatalog script) {
    return diagnostic(script).reportPrefix;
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

QStringList launchArguments(ScriptCatalog script, MonitorDuration selected) {
    switch (diagnostic(script).arguments) {
        case LaunchArguments::none:
            return {};
        case LaunchArguments::monitorDuration:
            return scriptArguments(selected);
    }
    return {};
}

}  // namespace nmt
