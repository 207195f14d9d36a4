// The Linux composition: real processes, files, Trash, URLs, wake and tray; the services only
// macOS has come from the simulated desktop, answering from the document named by
// NORVANE_DESKTOP_DOCUMENT, or, without one, as a desktop with both permissions granted and no
// client running.

#include "platform/Platform.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/LinuxThreads.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/TrayStatusItem.h"
#include "platform/sim/DesktopDocumentSource.h"
#include "platform/sim/SimulatedDesktop.h"

#include <QCoreApplication>
#include <QDir>

namespace nmt::platform {
namespace {

constexpr const char* desktopDocumentVariable = "NORVANE_DESKTOP_DOCUMENT";

std::unique_ptr<sim::DesktopDocumentSource> desktopDocument(
    std::function<void(const QString&)> note) {
    const QString path = qEnvironmentVariable(desktopDocumentVariable);
    if (path.isEmpty()) {
        return nullptr;
    }
    return std::make_unique<sim::DesktopDocumentSource>(path, std::move(note));
}

sim::SimulatedDesktop::Provider desktopProvider(sim::DesktopDocumentSource* document) {
    if (!document) {
        return [] { return sim::Desktop{}; };
    }
    return [document] { return document->current(); };
}

class LinuxPlatform final : public Platform {
public:
    explicit LinuxPlatform(PlatformOptions options)
        : dispatch_(setUpQueueThread),
          document_(desktopDocument(std::move(options.note))),
          desktop_(desktopProvider(document_.get()), sim::SimulatedDesktop::Records::none),
          workspace_(desktop_) {
        if (document_) {
            // What "Focus Active Session" did, for whoever drives the simulated desktop.
            desktop_.setEventSink(
                [path = sim::DesktopDocumentSource::eventLogPath(document_->path())](
                    const sim::Event& event) { sim::appendEventLine(path, event); });
        }
    }

    Dispatcher& dispatch() override { return dispatch_; }
    AccessibilityPort& accessibility() override { return desktop_; }
    AppleEventsPort& appleEvents() override { return desktop_; }
    WindowListPort& windowList() override { return desktop_; }
    WorkspacePort& workspace() override { return workspace_; }
    ProcessesPort& processes() override { return processes_; }
    FilesPort& files() override { return files_; }
    StatusItemPort& statusItem() override { return statusItem_; }

    // Next to the built or installed binary: ../share/norvane-mac-toolkit.
    QString scriptDirectory() override {
        return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/../share/norvane-mac-toolkit/scripts"));
    }

    QVariantMap applicationInfo() override {
        return {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral(NMT_VERSION)}};
    }

    void onTerminationRequest(std::function<void()> handler) override {
        signals_.setHandler(std::move(handler));
    }

private:
    ThreadDispatcher dispatch_;
    std::unique_ptr<sim::DesktopDocumentSource> document_;
    sim::SimulatedDesktop desktop_;
    LinuxWorkspace workspace_;
    LinuxProcesses processes_;
    LinuxFiles files_;
    TrayStatusItem statusItem_;
    TerminationSignals signals_;
};

}  // namespace

std::unique_ptr<Platform> makePlatform(PlatformOptions options) {
    return std::make_unique<LinuxPlatform>(std::move(options));
}

}  // namespace nmt::platform
