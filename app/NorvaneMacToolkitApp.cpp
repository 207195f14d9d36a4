#include "app/NorvaneMacToolkitApp.h"

#include "debuglog/DebugLog.h"
#include "ui/Scenes.h"

#include <QCoreApplication>
#include <QDir>

namespace nmt {
namespace {

// The one place that decides what the simulated desktop answers: the document named by the
// environment, or, without one, a desktop with both permissions granted and no client running.
std::unique_ptr<sim::DesktopDocumentSource> desktopDocument(std::weak_ptr<DebugLog> log) {
    const QString path = qEnvironmentVariable(NorvaneMacToolkitApp::desktopDocumentVariable);
    if (path.isEmpty()) {
        return nullptr;
    }
    return std::make_unique<sim::DesktopDocumentSource>(path, [log](const QString& line) {
        if (auto debugLog = log.lock()) {
            debugLog->append({line});
        }
    });
}

sim::SimulatedDesktop::Provider desktopProvider(sim::DesktopDocumentSource* document) {
    if (!document) {
        return [] { return sim::Desktop{}; };
    }
    return [document] { return document->current(); };
}

std::shared_ptr<ScriptRunner> makeRunner(ScriptRunner::Ports ports) {
    return ScriptRunner::create(ports, NorvaneMacToolkitApp::scriptDirectory());
}

}  // namespace

NorvaneMacToolkitApp::NorvaneMacToolkitApp(QGuiApplication& app)
    : appDelegate_(new AppDelegate(app)),
      debugLog_(DebugLog::create(dispatch_, DebugLog::defaultMaxLines, DebugLog::defaultPath(),
                                 DebugLog::DiskMirror::on)),
      document_(desktopDocument(debugLog_)),
      desktop_(desktopProvider(document_.get()), sim::SimulatedDesktop::Records::none),
      workspace_(desktop_),
      sessionMonitor_(SessionMonitor::create(
          {{desktop_, desktop_, desktop_, workspace_, dispatch_}, dispatch_}, debugLog_)),
      permissions_(PermissionsService::create({desktop_, desktop_, dispatch_})),
      reachRunner_(makeRunner({processes_, files_, dispatch_})),
      monitorRunner_(makeRunner({processes_, files_, dispatch_})),
      traceRouteRunner_(makeRunner({processes_, files_, dispatch_})) {
    if (document_) {
        // What "Focus Active Session" did, for whoever drives the simulated desktop.
        desktop_.setEventSink([path = sim::DesktopDocumentSource::eventLogPath(document_->path())](
                                  const sim::Event& event) { sim::appendEventLine(path, event); });
    }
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
