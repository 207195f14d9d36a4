#include "app/NorvaneMacToolkitApp.h"

#include "ui/Scenes.h"

#include <QCoreApplication>

#include <mutex>

namespace nmt {

// Notes may come from any thread; those written before the log exists wait for it.
struct PlatformNotes {
    std::mutex mutex;
    std::weak_ptr<DebugLog> target;
    QStringList pending;

    void note(const QString& line) {
        std::unique_lock lock(mutex);
        if (auto debugLog = target.lock()) {
            lock.unlock();
            debugLog->append({line});
        } else {
            pending.append(line);
        }
    }
    void attach(const std::shared_ptr<DebugLog>& debugLog) {
        QStringList lines;
        {
            std::lock_guard lock(mutex);
            target = debugLog;
            lines.swap(pending);
        }
        if (!lines.isEmpty()) {
            debugLog->append(std::move(lines));
        }
    }
};

namespace {

platform::PlatformOptions platformOptions(const std::shared_ptr<PlatformNotes>& relay) {
    return {[relay](const QString& line) { relay->note(line); }};
}

std::shared_ptr<ScriptRunner> makeRunner(platform::Platform& p) {
    return ScriptRunner::create({p.processes(), p.files(), p.dispatch()}, p.scriptDirectory(),
                                p.remoteClient().scriptProcessNames);
}

DetectionPorts detectionPorts(platform::Platform& p) {
    return {p.accessibility(), p.appleEvents(),      p.windowList(),
            p.workspace(),     p.dispatch().clock(), p.remoteClient()};
}

}  // namespace

NorvaneMacToolkitApp::NorvaneMacToolkitApp(QGuiApplication& app)
    : notes_(std::make_shared<PlatformNotes>()),
      platform_(platform::makePlatform(platformOptions(notes_))),
      appDelegate_(new AppDelegate(app, platform_->statusItem(), [this] { quit(); })),
      debugLog_(DebugLog::create(platform_->dispatch(), DebugLog::defaultMaxLines,
                                 DebugLog::defaultPath(), DebugLog::DiskMirror::on)),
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
    notes_->attach(debugLog_);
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
            [this] { quit(); },
            p.applicationInfo(),
            p.sessionSource(),
            p.statusItem().isAvailable()};
        scenes_ = std::make_unique<ui::Scenes>(
            env, ui::Runners{reachRunner_, monitorRunner_, traceRouteRunner_}, p.statusItem());
    }
    scenes_->showAtLaunch();
}

void NorvaneMacToolkitApp::quit() {
    orderlyQuit_->request();
}

}  // namespace nmt
