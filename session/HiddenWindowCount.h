#pragma once

#include "debuglog/DebugCollector.h"
#include "platform/Applications.h"
#include "platform/RemoteClient.h"
#include "platform/WindowList.h"

namespace nmt {

// The smallest window-server bounds taken for a hidden session, in points (inclusive).
inline constexpr double hiddenSessionMinWidth = 1400;
inline constexpr double hiddenSessionMinHeight = 800;

// Large ordinary windows of every running client instance in the window-server list.
int countLargeHiddenWindows(platform::ApplicationsPort& applications,
                            platform::WindowListPort& windowList,
                            const platform::RemoteClient& client, DebugCollector* collector);

}  // namespace nmt
