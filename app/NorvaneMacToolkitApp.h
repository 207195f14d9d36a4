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

private:
    platform::ThreadDispatcher dispatch_;
    sim::SimulatedDesktop desktop_;
    platform::LinuxWorkspace workspace_;
    platform::LinuxProcesses processes_;
    platform::LinuxFiles files_;

    AppDelegate* appDelegate_;
    std::shared_ptr<SessionMonitor> sessionMonitor_;
    std::shared_ptr<PermissionsService> permissions_;
    std::shared_ptr<ScriptRunner> reachRunner_;
    std::shared_ptr<ScriptRunner> monitorRunner_;
    std::shared_ptr<ScriptRunner> traceRouteRunner_;
    std::unique_ptr<ui::Scenes> scenes_;
};

}  // namespace nmt
