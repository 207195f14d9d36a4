#include "app/NorvaneMacToolkitApp.h"

#include "diagnostics/ScriptCatalog.h"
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

// Says where the diagnostics come from, and which are missing: a run of a missing one fails
// only when it is asked for.
QString scriptFolderLine(platform::FilesPort& files, const QString& folder) {
    QStringList missing;
    for (ScriptCatalog script : allScripts) {
        if (!files.isExecutableFile(folder + QLatin1Char('/') + scriptFileName(script))) {
            missing << scriptFileName(script);
        }
    }
    return missing.isEmpty() ? QStringLiteral("Diagnostic scripts in %1").arg(folder)
                             : QStringLiteral("Diagnostic scripts missing from %1: %2")
                                   .arg(folder, missing.join(QStringLiteral(", ")));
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
    debugLog_->append({scriptFolderLine(platform_->files(), platform_->scriptDirectory())});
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
            p.applicationInfo(),
            &p.loginItem()};
        scenes_ = std::make_unique<ui::Scenes>(
            env, ui::Runners{reachRunner_, monitorRunner_, traceRouteRunner_}, p.statusItem());
    }
    scenes_->showAtLaunch();
}

void NorvaneMacToolkitApp::quit() {
    orderlyQuit_->request();
}

}  // namespace nmt
