#pragma once

// What every view takes from the application besides its own arguments: the two pollers and the
// ports behind focusing, reports and opening links.

#include "permissions/PermissionsService.h"
#include "platform/ApplicationVersion.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/LoginItem.h"
#include "platform/Workspace.h"
#include "session/FocusSession.h"
#include "session/SessionMonitor.h"

#include <functional>
#include <memory>

namespace nmt::ui {

struct UiEnvironment {
    std::shared_ptr<SessionMonitor> sessionMonitor;
    std::shared_ptr<PermissionsService> permissions;
    FocusPorts focus;
    platform::FilesPort& files;
    // Opens reports, help articles and the settings page.
    platform::WorkspacePort& workspace;
    // Wall time of run starts and ends.
    const platform::Clock& clock;
    // Queues for work the window hands off (listing the Desktop) and the main queue.
    platform::Dispatcher& dispatch;
    // The application's orderly quit.
    std::function<void()> quit = [] {};
    // For the version line.
    platform::ApplicationVersion applicationVersion = {};
    // "Start at Login" in the menu; none where the application offers no such switch.
    platform::LoginItemPort* loginItem = nullptr;
    // Where the sessions are read from, for the user; empty where there is only one way.
    QString sessionSource = {};
    // Whether the desktop shows the menu-bar item; without it the window lists the sessions.
    bool statusItemAvailable = true;
};

}  // namespace nmt::ui
