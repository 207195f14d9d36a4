#pragma once

// Brings a session's window to the front: activate this application (and, where activation is
// cooperative, let the client take it over), 0.1 s later activate the client with all its
// windows, 0.05 s later restore the window whose title is the session's if it is minimised, make
// it its application's main window and raise it. Nothing is reported to the caller; a refused
// activation or raise is noted in the debug log.

#include "platform/Accessibility.h"
#include "platform/Applications.h"
#include "platform/Dispatch.h"
#include "platform/RemoteClient.h"
#include "session/SessionInfo.h"

#include <functional>

namespace nmt {

struct FocusPorts {
    platform::AccessibilityPort& accessibility;
    platform::ApplicationsPort& applications;
    platform::Dispatcher& dispatch;  // for the main queue
    platform::RemoteClient client;
    // A line for the debug log; any thread.
    std::function<void(const QString&)> note = {};
};

// Called on the main thread.
void focusSession(const FocusPorts& ports, const SessionInfo& session);

}  // namespace nmt
