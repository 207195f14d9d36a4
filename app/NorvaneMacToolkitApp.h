#pragma once

// The composition root: the platform's ports, then, in this order, the debug log, the session
// monitor, the permissions service and the three runners; both pollers started and the automation
// permission requested once. Everything lives as long as the application.

#include "app/AppDelegate.h"
#include "app/EarlyNotes.h"
#include "app/OrderlyQuit.h"
#include "debuglog/DebugLog.h"
#include "diagnostics/ScriptRunner.h"
#include "permissions/PermissionsService.h"
#include "platform/Platform.h"
#include "session/SessionMonitor.h"

#include <memory>

class QGuiApplication;

namespace nmt {

namespace ui {
class Scenes;
}

class NorvaneMacToolkitApp {
public:
    explicit NorvaneMacToolkitApp(QGuiApplication& app);
    ~NorvaneMacToolkitApp();

    // The main window and the menu-bar item.
    void showScenes();

    // Ends the runs in order, then the event loop.
    void quit();

private:
    // The platform may have something to say before the log exists.
    std::shared_ptr<EarlyNotes> notes_;
    std::unique_ptr<platform::Platform> platform_;
    AppDelegate* appDelegate_;
    std::shared_ptr<DebugLog> debugLog_;
    std::shared_ptr<SessionMonitor> sessionMonitor_;
    std::shared_ptr<PermissionsService> permissions_;
    std::shared_ptr<ScriptRunner> reachRunner_;
    std::shared_ptr<ScriptRunner> monitorRunner_;
    std::shared_ptr<ScriptRunner> traceRouteRunner_;
    std::unique_ptr<OrderlyQuit> orderlyQuit_;
    std::unique_ptr<ui::Scenes> scenes_;
};

}  // namespace nmt
