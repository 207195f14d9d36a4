#include "app/NorvaneMacToolkitApp.h"

#include "ui/Scenes.h"

#include <QCoreApplication>

namespace nmt {
namespace {

platform::PlatformOptions platformOptions(std::shared_ptr<EarlyNotes> notes) {
    return {[notes](const QString& line) { notes->note(line); }};
}

std::shared_ptr<ScriptRunner> makeRunner(platform::Platform& p) {
    return ScriptRunner::create({p.processes(), p.files(), p.dispatch()}, p.scriptDirectory());
}

// The log, once it exists, gets what was noted before, first.
std::shared_ptr<DebugLog> attachedLog(EarlyNotes& notes, std::shared_ptr<DebugLog> log) {
    notes.attach(log);
    return log;
}

DetectionPorts detectionPorts(platform::Platform& p) {
    return {p.accessibility(), p.appleEvents(),      p.windowList(),
            p.workspace(),     p.dispatch().clock(), p.remoteClient()};
}

}  // namespace

NorvaneMacToolkitApp::NorvaneMacToolkitApp(QGuiApplication& app)
    : notes_(std::make_shared<EarlyNotes>()),
      platform_(platform::makePlatform(platformOptions(notes_))),
      appDelegate_(new AppDelegate(app, platform_->statusItem(), [this] { quit(); })),
      debugLog_(attachedLog(*notes_,
                            DebugLog::create(platform_->dispatch(), DebugLog::defaultMaxLines,
                                             DebugLog::defaultPath(), DebugLog::DiskMirror::on))),
      sessionMonitor_(
          SessionMonitor::create({detectionPorts(*platform_), platform_->dispatch()}, debugLog_)),
      permissions_(PermissionsService::create(
          {platform_->accessibility(), platform_->appleEvents(), platform_->dispatch()})),
      reachRunner_(makeRunner(*platform_)),
      monitorRunner_(makeRunner(*platform_)),
      traceRouteRunner_(makeRunner(*platform_)),
      orderlyQuit_(std::make_unique<OrderlyQuit>(
          std::vector{reachRunner_, monitorRunner_, traceRouteRunner_},
          platform_->dispatch().mainQueue(), [] { QCoreApplication::quit(); })) {
    platform_->onTerminationRequest([this] { quit(); });
    sessionMonitor_->start();
    permissions_->start();
    permissions_->requestAppleEventsPermission();
}

NorvaneMacToolkitApp::~NorvaneMacToolkitApp() = default;

void NorvaneMacToolkitApp::showScenes() {
    if (!scenes_) {
        auto& p = *platform_;
        const ui::UiEnvironment env{
            sessionMonitor_,
            permissions_,
            FocusPorts{p.accessibility(), p.workspace(), p.dispatch(), p.remoteClient()},
            p.files(),
            p.workspace(),
            p.dispatch().clock(),
            p.dispatch(),
            [this] { quit(); },
            p.applicationInfo()};
        scenes_ = std::make_unique<ui::Scenes>(
            env, ui::Runners{reachRunner_, monitorRunner_, traceRouteRunner_}, p.statusItem());
    }
    scenes_->showAtLaunch();
}

void NorvaneMacToolkitApp::quit() {
    orderlyQuit_->request();
}

}  // namespace nmt
