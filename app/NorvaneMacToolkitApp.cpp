#include "app/NorvaneMacToolkitApp.h"

#include "diagnostics/ScriptCatalog.h"
#include "ui/Scenes.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace nmt {
namespace {

platform::PlatformOptions platformOptions(std::shared_ptr<EarlyNotes> notes) {
    return {[notes](const QString& line) { notes->note(line); }};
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
            p.applications(),  p.dispatch().clock(), p.remoteClient()};
}

}  // namespace

NorvaneMacToolkitApp::NorvaneMacToolkitApp(QGuiApplication& app, const MakePlatform& makePlatform)
    : notes_(std::make_shared<EarlyNotes>()),
      platform_(makePlatform(platformOptions(notes_))),
      appDelegate_(new AppDelegate(app, platform_->statusItem(), [this] { quit(); })),
      debugLog_(attachedLog(*notes_,
                            DebugLog::create(platform_->dispatch(), DebugLog::defaultMaxLines,
                                             DebugLog::defaultPath(), DebugLog::DiskMirror::on))),
      sessionMonitor_(SessionMonitor::create(
          {detectionPorts(*platform_), platform_->workspace(), platform_->dispatch()}, debugLog_)),
      permissions_(PermissionsService::create(
          {platform_->accessibility(), platform_->appleEvents(), platform_->dispatch()})),
      runners_(
          std::in_place,
          ScriptRunner::Ports{platform_->processes(), platform_->files(), platform_->dispatch()},
          platform_->scriptDirectory(), platform_->remoteClient().scriptProcessNames),
      orderlyQuit_(std::make_unique<OrderlyQuit>(
          *runners_, platform_->dispatch().mainQueue(),
          [this](OrderlyQuit::Background background) {
              backgroundAtQuit_ = background;
              // Queued: the quit event it sends comes back through the filter below, which lets
              // it pass now.
              QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                        Qt::QueuedConnection);
          },
          std::vector<OrderlyQuit::BackgroundWork>{
              [monitor = sessionMonitor_.get()](auto stopped) {
                  monitor->stop(std::move(stopped));
              },
              [permissions = permissions_.get()](auto stopped) {
                  permissions->stop(std::move(stopped));
              }})),
      quitRequests_(new QuitRequests(app, *orderlyQuit_)) {
    debugLog_->append({scriptFolderLine(platform_->files(), platform_->scriptDirectory())});
    platform_->onTerminationRequest([this] { quit(); });
    sessionMonitor_->start();
    permissions_->start();
}

NorvaneMacToolkitApp::~NorvaneMacToolkitApp() = default;

void NorvaneMacToolkitApp::showScenes() {
    if (!scenes_) {
        auto& p = *platform_;
        const ui::UiEnvironment env{
            sessionMonitor_,
            permissions_,
            FocusPorts{p.accessibility(), p.applications(), p.dispatch(), p.remoteClient(),
                       [log = debugLog_](const QString& line) { log->append({line}); }},
            p.files(),
            p.workspace(),
            p.dispatch().clock(),
            p.dispatch(),
            [this] { quit(); },
            p.applicationVersion(),
            &p.loginItem(),
            p.sessionSource(),
            p.statusItem().isAvailable()};
        scenes_ = std::make_unique<ui::Scenes>(env, *runners_, p.statusItem());
    }
    scenes_->showAtLaunch();
    // The question may stay open for as long as the user takes: it is asked on the permissions
    // service's own queue, with the window and the menu-bar item already there.
    if (!automationAsked_) {
        automationAsked_ = true;
        permissions_->requestAppleEventsPermission();
    }
}

void NorvaneMacToolkitApp::quit() {
    orderlyQuit_->request();
}

void NorvaneMacToolkitApp::leaveIfBackgroundWorkRuns(int exitCode) {
    if (backgroundAtQuit_ == OrderlyQuit::Background::stopped) {
        return;
    }
    // What still runs a script goes first: each runner kills what is left of its child when it
    // goes. The pollers, the log and the platform stay as they are, in use by the stuck work.
    scenes_.reset();
    orderlyQuit_.reset();
    runners_.reset();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace nmt
