#pragma once

#include "debuglog/DebugCollector.h"
#include "platform/Accessibility.h"
#include "platform/RemoteClient.h"

#include <QStringList>

#include <cstdint>

namespace nmt {

struct AXScanResult {
    QStringList titles;  // distinct, in window order, untrimmed
    int unnamedCount = 0;
    // The titles whose (first) window is minimised.
    QSet<QString> minimizedTitles;
};

// The smallest width and height of a session window, in points.
inline constexpr double minimumSessionWindowSide = 200;

// Sorts the client's windows into named sessions, counted unnamed sessions and the rest.
AXScanResult scanAXWindows(platform::AccessibilityPort& ax, std::int32_t pid,
                           const platform::RemoteClient& client, DebugCollector* collector);

}  // namespace nmt
