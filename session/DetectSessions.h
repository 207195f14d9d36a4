#pragma once

#include "debuglog/DebugCollector.h"
#include "platform/Accessibility.h"
#include "platform/AppleEvents.h"
#include "platform/Applications.h"
#include "platform/Dispatch.h"
#include "platform/RemoteClient.h"
#include "platform/WindowList.h"
#include "session/DetectorStatus.h"

namespace nmt {

// What one detection pass talks to.
struct DetectionPorts {
    platform::AccessibilityPort& accessibility;
    platform::AppleEventsPort& appleEvents;
    platform::WindowListPort& windowList;
    platform::ApplicationsPort& applications;
    const platform::Clock& clock;
    platform::RemoteClient client;
};

// The header line's date: UTC, "yyyy-MM-dd HH:mm:ss +0000".
QString detectionHeaderDate(const QDateTime& when);

// One stateless pass over the client's windows. Never fails; every platform failure maps to an
// outcome, and the reasons show only in the collector's lines.
DetectorStatus detectSessions(const DetectionPorts& ports, DebugCollector* collector);

}  // namespace nmt
