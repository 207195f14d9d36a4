#pragma once

// Everything the application takes from the operating system, made by one composition function
// per platform: the build links exactly one platform library, and that library defines
// makePlatform. Nothing outside the platform folders names an adapter.

#include "platform/Accessibility.h"
#include "platform/AppleEvents.h"
#include "platform/ApplicationVersion.h"
#include "platform/Applications.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/LoginItem.h"
#include "platform/Processes.h"
#include "platform/RemoteClient.h"
#include "platform/StatusItem.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"

#include <QString>

#include <functional>
#include <memory>

namespace nmt::platform {

class Platform {
public:
    virtual ~Platform() = default;

    virtual Dispatcher& dispatch() = 0;
    virtual AccessibilityPort& accessibility() = 0;
    virtual AppleEventsPort& appleEvents() = 0;
    virtual WindowListPort& windowList() = 0;
    virtual ApplicationsPort& applications() = 0;
    virtual WorkspacePort& workspace() = 0;
    virtual ProcessesPort& processes() = 0;
    virtual FilesPort& files() = 0;
    // The client whose windows the detection tracks.
    virtual RemoteClient remoteClient() = 0;
    // Where the sessions are read from, in a line for the user (the window shows it); empty
    // where there is only one way.
    virtual QString sessionSource() { return {}; }
    // The one status item of the application.
    virtual StatusItemPort& statusItem() = 0;
    // Whether the application starts with the user's session.
    virtual LoginItemPort& loginItem() = 0;

    // The "scripts" folder of the application's resources.
    virtual QString scriptDirectory() = 0;
    virtual ApplicationVersion applicationVersion() = 0;

    // Calls `handler` on the main thread when the system or the user asks the process to end
    // (an interrupt, a terminate or hang-up signal).
    virtual void onTerminationRequest(std::function<void()> handler) = 0;
};

struct PlatformOptions {
    // A line for the debug log (the simulated desktop says there why its document is unusable);
    // may be called on any thread.
    std::function<void(const QString&)> note;
};

// On the main thread, after the application object exists.
std::unique_ptr<Platform> makePlatform(PlatformOptions options);

}  // namespace nmt::platform
