#include "app/NorvaneMacToolkitApp.h"

#include "debuglog/DebugLog.h"
#include "ui/Scenes.h"

#include <QCoreApplication>
#include <QDir>

namespace nmt {
namespace {

// The one place that decides what the simulated desktop answers.
sim::Desktop initialDesktop() {
    return {};
}

std::shared_ptr<ScriptRunner> makeRunner(ScriptRunner::Ports ports) {
    return ScriptRunner::create(ports, NorvaneMacToolkitApp::scriptDirectory());
}

}  // namespace

NorvaneMacToolkitApp::NorvaneMacToolkitApp(QGuiApplication& app)
    : desktop_(initialDesktop()),
      workspace_(desktop_),
      appDelegate_(new AppDelegate(app)),
      sessionMonitor_(SessionMonitor::create(
          {{desktop_, desktop_, desktop_, workspace_, dispatch_}, dispatch_},
          DebugLog::create(dispatch_, DebugLog::defaultMaxLines, DebugLog::defaultPath()))),
      permissions_(PermissionsService::create({desktop_, desktop_, dispatch_})),
      reachRunner_(makeRunner({processes_, files_, dispatch_})),
      monitorRunner_(makeRunner({processes_, files_, dispatch_})),
      traceRouteRunner_(makeRunner({processes_, files_, dispatch_})) {
    sessionMonitor_->start();
    permissions_->start();
    permissions_->requestAppleEventsPermission();
}

NorvaneMacToolkitApp::~NorvaneMacToolkitApp() = default;

void NorvaneMacToolkitApp::showScenes() {
    if (!scenes_) {
        const ui::UiEnvironment env{
            sessionMonitor_, permissions_, FocusPorts{desktop_, workspace_, dispatch_},
            files_,          workspace_,   dispatch_};
        scenes_ = std::make_unique<ui::Scenes>(
            env, ui::Runners{reachRunner_, monitorRunner_, traceRouteRunner_});
    }
    scenes_->showAtLaunch();
}

QString NorvaneMacToolkitApp::resourcesDirectory() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/norvane-mac-toolkit"));
}

QString NorvaneMacToolkitApp::scriptDirectory() {
    return resourcesDirectory() + QStringLiteral("/scripts");
}

}  // namespace nmt
