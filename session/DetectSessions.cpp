#include "session/DetectSessions.h"

#include "session/AXWindowScan.h"
#include "session/HiddenWindowCount.h"
#include "session/RemoteClient.h"
#include "session/SystemEventsQuery.h"
#include "session/TextEquality.h"

#include <algorithm>

namespace nmt {

using Source = SessionInfo::Source;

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

    const RemoteClient& client = ports.client;
    const auto instances = ports.applications.runningApplications(client.bundleIdentifier);
    if (instances.empty()) {
        trace(collector, client.processName + QStringLiteral(" not running (bundle=") +
                             client.bundleIdentifier + QLatin1Char(')'));
        return DetectorStatus::appNotRunning();
    }
    const std::int32_t pid = instances.front().processIdentifier;
    trace(collector, client.processName + QStringLiteral(" pid=%1").arg(pid));

    const AXScanResult ax = scanAXWindows(ports.accessibility, pid, collector);
    const SystemEventsNames appleScript =
        querySystemEventsWindowNames(ports.appleEvents, client, collector);

    std::vector<SessionInfo> sessions;
    for (const auto& title : ax.titles) {
        sessions.push_back({title, Source::axNamed});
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
