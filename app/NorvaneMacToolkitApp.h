#pragma once

// The composition root: the platform adapters, then, in this order, the debug log, the session
// monitor, the permissions service and the three runners; both pollers started and the automation
// permission requested once. Everything lives as long as the application.

#include "app/AppDelegate.h"
#include "diagnostics/ScriptRunner.h"
#include "permissions/PermissionsService.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/sim/DesktopDocumentSource.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/SessionMonitor.h"

#include <QString>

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

    // The resources folder next to the built or installed binary.
    static QString resourcesDirectory();
    static QString scriptDirectory();

    // Names the desktop document the simulated desktop answers from.
    static constexpr const char* desktopDocumentVariable = "NORVANE_DESKTOP_DOCUMENT";

private:
    platform::ThreadDispatcher dispatch_;
    AppDelegate* appDelegate_;
    // Made before the simulated desktop, so that it can say in the log why its document is
    // unusable.
    std::shared_ptr<DebugLog> debugLog_;
    std::unique_ptr<sim::DesktopDocumentSource> document_;
    sim::SimulatedDesktop desktop_;
    platform::LinuxWorkspace workspace_;
    platform::LinuxProcesses processes_;
    platform::LinuxFiles files_;

    std::shared_ptr<SessionMonitor> sessionMonitor_;
    std::shared_ptr<PermissionsService> permissions_;
    std::shared_ptr<ScriptRunner> reachRunner_;
    std::shared_ptr<ScriptRunner> monitorRunner_;
    std::shared_ptr<ScriptRunner> traceRouteRunner_;
    std::unique_ptr<ui::Scenes> scenes_;
};

}  // namespace nmt
