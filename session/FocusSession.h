#pragma once

// Brings a session's window to the front: activate this application, 0.1 s later activate the
// client with all its windows, 0.05 s later raise the window whose title is the session's.
// Every failure is silent.

#include "platform/Accessibility.h"
#include "platform/Applications.h"
#include "platform/Dispatch.h"
#include "session/RemoteClient.h"
#include "session/SessionInfo.h"

namespace nmt {

struct FocusPorts {
    platform::AccessibilityPort& accessibility;
    platform::ApplicationsPort& applications;
    platform::Dispatcher& dispatch;  // for the main queue
    RemoteClient client = {};
};

// Called on the main thread.
void focusSession(const FocusPorts& ports, const SessionInfo& session);

}  // namespace nmt
