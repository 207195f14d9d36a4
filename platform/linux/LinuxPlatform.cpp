// The Linux composition: real processes, files, Trash, URLs, wake, tray and autostart. The services
// only macOS has come from the simulated desktop when NORVANE_DESKTOP_DOCUMENT names a document;
// else, on an X11 display, from the window manager and /proc, tracking xfreerdp; else from a
// simulated desktop with both permissions granted and no client running.

#include "platform/Platform.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/AccessibilityBus.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/LinuxThreads.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/TrayStatusItem.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/linux/x11/X11Desktop.h"
#include "platform/linux/x11/X11Display.h"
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

// The client tracked on an X11 desktop: FreeRDP's X11 client, by its executable's name.
const RemoteClient freerdpClient{QStringLiteral("xfreerdp"), QStringLiteral("xfreerdp")};

// The macOS-only services, from one of the two desktops.
struct Desktop {
    std::unique_ptr<sim::DesktopDocumentSource> document;
    std::unique_ptr<sim::SimulatedDesktop> simulated;
    std::unique_ptr<AccessibilityBus> accessibilityBus;
    std::unique_ptr<x11::X11Desktop> x11;
    RemoteClient client;

    AccessibilityPort& accessibility() {
        return x11 ? static_cast<AccessibilityPort&>(*x11) : *simulated;
    }
    AppleEventsPort& appleEvents() {
        return x11 ? static_cast<AppleEventsPort&>(*x11) : *simulated;
    }
    WindowListPort& windowList() { return x11 ? static_cast<WindowListPort&>(*x11) : *simulated; }
    ApplicationsPort& applications() {
        return x11 ? static_cast<ApplicationsPort&>(*x11) : *simulated;
    }
};

Desktop makeDesktop(std::function<void(const QString&)> note) {
    Desktop d;
    d.document = desktopDocument(note);
    if (!d.document) {
        if (auto display = x11::X11Display::open()) {
            d.accessibilityBus = std::make_unique<AccessibilityBus>();
            AccessibilityBus* bus = d.accessibilityBus.get();
            d.x11 = std::make_unique<x11::X11Desktop>(
                std::move(display), x11::X11Desktop::Options{freerdpClient.bundleIdentifier,
                                                             [bus] { return bus->isEnabled(); },
                                                             [bus] { return bus->enable(); }});
            d.client = freerdpClient;
            if (note) {
                note(QStringLiteral("Tracking %1 on the X11 display")
                         .arg(freerdpClient.processName));
            }
            return d;
        }
        d.simulated = std::make_unique<sim::SimulatedDesktop>(
            sim::SimulatedDesktop::Provider([] { return sim::Desktop{}; }),
            sim::SimulatedDesktop::Records::none);
        return d;
    }
    sim::DesktopDocumentSource* document = d.document.get();
    d.simulated = std::make_unique<sim::SimulatedDesktop>(
        sim::SimulatedDesktop::SnapshotProvider([document] { return document->snapshot(); }),
        sim::SimulatedDesktop::Records::none);
    // What "Focus Active Session" did, for whoever drives the simulated desktop.
    d.simulated->setEventSink([path = sim::DesktopDocumentSource::eventLogPath(document->path())](
                                  const sim::Event& event) { sim::appendEventLine(path, event); });
    return d;
}

class LinuxPlatform final : public Platform {
public:
    explicit LinuxPlatform(PlatformOptions options)
        : dispatch_(setUpQueueThread),
          desktop_(makeDesktop(options.note)),
          workspace_(QDBusConnection::systemBus()),
          loginItem_(QCoreApplication::applicationFilePath(), std::move(options.note)) {}

    Dispatcher& dispatch() override { return dispatch_; }
    AccessibilityPort& accessibility() override { return desktop_.accessibility(); }
    AppleEventsPort& appleEvents() override { return desktop_.appleEvents(); }
    WindowListPort& windowList() override { return desktop_.windowList(); }
    ApplicationsPort& applications() override { return desktop_.applications(); }
    RemoteClient remoteClient() override { return desktop_.client; }
    WorkspacePort& workspace() override { return workspace_; }
    ProcessesPort& processes() override { return processes_; }
    FilesPort& files() override { return files_; }
    StatusItemPort& statusItem() override { return statusItem_; }
    LoginItemPort& loginItem() override { return loginItem_; }

    // Next to the built or installed binary: ../share/norvane-mac-toolkit.
    QString scriptDirectory() override {
        return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/../share/norvane-mac-toolkit/scripts"));
    }

    // The build's project version; no build number of its own.
    ApplicationVersion applicationVersion() override {
        return {QStringLiteral(NMT_VERSION), std::nullopt};
    }

    void onTerminationRequest(std::function<void()> handler) override {
        signals_.setHandler(std::move(handler));
    }

private:
    ThreadDispatcher dispatch_;
    Desktop desktop_;
    LinuxWorkspace workspace_;
    LinuxProcesses processes_;
    LinuxFiles files_;
    TrayStatusItem statusItem_;
    XdgAutostart loginItem_;
    TerminationSignals signals_;
};

}  // namespace

std::unique_ptr<Platform> makePlatform(PlatformOptions options) {
    return std::make_unique<LinuxPlatform>(std::move(options));
}

}  // namespace nmt::platform
