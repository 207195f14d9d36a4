#pragma once

// The composition root: the platform's ports, then, in this order, the debug log, the session
// monitor, the permissions service and the runners (reachRunner, monitorRunner, traceRouteRunner:
// one per diagnostic); both pollers started, and the automation permission requested once the
// main window and the menu-bar item are up. Everything lives as long as the application.

#include "app/AppDelegate.h"
#include "app/EarlyNotes.h"
#include "app/OrderlyQuit.h"
#include "app/QuitRequests.h"
#include "debuglog/DebugLog.h"
#include "diagnostics/DiagnosticRunners.h"
#include "permissions/PermissionsService.h"
#include "platform/Platform.h"
#include "session/SessionMonitor.h"

#include <functional>
#include <memory>
#include <optional>

class QGuiApplication;

namespace nmt {

namespace ui {
class Scenes;
}

class NorvaneMacToolkitApp {
public:
    using MakePlatform =
        std::function<std::unique_ptr<platform::Platform>(platform::PlatformOptions)>;

    // `makePlatform` is the platform's own composition, but in tests.
    explicit NorvaneMacToolkitApp(QGuiApplication& app,
                                  const MakePlatform& makePlatform = platform::makePlatform);
    ~NorvaneMacToolkitApp();

    // The main window and the menu-bar item; the first time, then the automation question.
    void showScenes();

    // Ends the runs in order, then the event loop.
    void quit();

    // After the event loop: when background work was still running as the orderly quit ended it
    // (a System Events script or the automation question can take minutes, and cannot be
    // interrupted), stops the runs' processes and ends the process here, with `exitCode`,
    // without waiting for that work. Otherwise returns, and the application goes as usual.
    void leaveIfBackgroundWorkRuns(int exitCode);

private:
    // The platform may have something to say before the log exists.
    std::shared_ptr<EarlyNotes> notes_;
    std::unique_ptr<platform::Platform> platform_;
    AppDelegate* appDelegate_;
    std::shared_ptr<DebugLog> debugLog_;
    std::shared_ptr<SessionMonitor> sessionMonitor_;
    std::shared_ptr<PermissionsService> permissions_;
    // Empty only once leaveIfBackgroundWorkRuns has let the runners go.
    std::optional<DiagnosticRunners> runners_;
    std::unique_ptr<OrderlyQuit> orderlyQuit_;
    QuitRequests* quitRequests_;
    std::unique_ptr<ui::Scenes> scenes_;
    bool automationAsked_ = false;
    OrderlyQuit::Background backgroundAtQuit_ = OrderlyQuit::Background::stopped;
};

}  // namespace nmt
