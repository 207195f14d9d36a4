#include "session/DetectSessions.h"

#include "session/AXWindowScan.h"
#include "session/HiddenWindowCount.h"
#include "session/SystemEventsQuery.h"
#include "session/TextEquality.h"

#include <algorithm>

namespace nmt {

using Source = SessionInfo::Source;

namespace {

// Where the platform names the processes (a client of several programs, one process per
// connection), every one of them: a pid alone does not say which program, or which display, it is.
void traceClientProcesses(const std::vector<platform::RunningApplication>& instances,
                          DebugCollector* collector) {
    QStringList named;
    for (const auto& instance : instances) {
        if (!instance.executableName.isEmpty()) {
            named.append(instance.executableName +
                         QStringLiteral(" pid=%1").arg(instance.processIdentifier));
        }
    }
    if (!named.isEmpty()) {
        trace(collector, QStringLiteral("Client processes: ") + named.join(QStringLiteral(", ")));
    }
}

}  // namespace

QString detectionHeaderDate(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

DetectorStatus detectSessions(const DetectionPorts& ports, DebugCollector* collector) {
    trace(collector, QStringLiteral("=== Detection @ ") +
                         detectionHeaderDate(ports.clock.wallNow()) + QStringLiteral(" ==="));

    if (!ports.accessibility.isProcessTrusted()) {
        trace(collector, QStringLiteral("AX trust: NOT trusted"));
        return DetectorStatus::needsAXPermission();
    }
    trace(collector, QStringLiteral("AX trust: ok"));

    const platform::RemoteClient& client = ports.client;
    const auto instances = ports.applications.runningApplications(client.lookup);
    if (instances.empty()) {
        trace(collector, client.displayName + QStringLiteral(" not running (bundle=") +
                             platform::lookupText(client) + QLatin1Char(')'));
        return DetectorStatus::appNotRunning();
    }
    const std::int32_t pid = instances.front().processIdentifier;
    trace(collector, client.displayName + QStringLiteral(" pid=%1").arg(pid));
    traceClientProcesses(instances, collector);

    const AXScanResult ax = scanAXWindows(ports.accessibility, pid, client, collector);
    const SystemEventsNames appleScript =
        querySystemEventsWindowNames(ports.appleEvents, client, collector);

    std::vector<SessionInfo> sessions;
    for (const auto& title : ax.titles) {
        sessions.push_back({title, Source::axNamed, ax.minimizedTitles.contains(title)});
    }
    // Compared against the Accessibility titles only, so a name listed twice gives two sessions.
    TextSet titles;
    for (const auto& title : ax.titles) {
        titles.insert(title);
    }
    for (const auto& name : appleScript.names) {
        if (!titles.contains(name)) {
            sessions.push_back({name, Source::appleScript});
        }
    }
    for (int i = 0; i < ax.unnamedCount; ++i) {
        sessions.push_back({std::nullopt, Source::axUnnamed});
    }
    if (sessions.empty()) {
        const int hidden =
            countLargeHiddenWindows(ports.applications, ports.windowList, client, collector);
        for (int i = 0; i < hidden; ++i) {
            sessions.push_back({std::nullopt, Source::cgHidden});
        }
    }

    if (sessions.empty()) {
        if (appleScript.permissionDenied) {
            trace(collector, QStringLiteral("Result: needsAEPermission"));
            return DetectorStatus::needsAEPermission();
        }
        trace(collector, QStringLiteral("Result: noActiveSession"));
        return DetectorStatus::noActiveSession();
    }

    const auto named = std::count_if(sessions.begin(), sessions.end(),
                                     [](const SessionInfo& s) { return s.title.has_value(); });
    trace(collector, QStringLiteral("Result: sessions count=%1 named=%2 unnamed=%3")
                         .arg(sessions.size())
                         .arg(named)
                         .arg(static_cast<qsizetype>(sessions.size()) - named));
    return DetectorStatus::sessions(std::move(sessions));
}

}  // namespace nmt
