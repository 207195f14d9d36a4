// The Linux composition: real processes, files, Trash, URLs, wake, tray and autostart. The services
// only macOS has come from the simulated desktop when NORVANE_DESKTOP_DOCUMENT names a document;
// else from the X11 display and /proc, tracking the RDP clients. Without an X11 display nothing
// can be tracked, and the window and the debug log say so: the simulated desktop is never taken in
// its place.

#include "platform/Platform.h"
#include "platform/ThreadDispatcher.h"
#include "platform/WindowsApp.h"
#include "platform/linux/AccessibilityBus.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcesses.h"
#include "platform/linux/LinuxThreads.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/RdpClients.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/TrayStatusItem.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/linux/x11/X11Desktop.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/sim/DesktopDocumentSource.h"
#include "platform/sim/SimulatedDesktop.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace nmt::platform {
namespace {

using Note = std::function<void(const QString&)>;

constexpr const char* desktopDocumentVariable = "NORVANE_DESKTOP_DOCUMENT";

std::unique_ptr<sim::DesktopDocumentSource> desktopDocument(Note note) {
    const QString path = qEnvironmentVariable(desktopDocumentVariable);
    if (path.isEmpty()) {
        return nullptr;
    }
    return std::make_unique<sim::DesktopDocumentSource>(path, std::move(note));
}

// A rejected entry as the debug log shows it: control characters as "?", at most 64 characters.
QString shown(QString entry) {
    for (QChar& c : entry) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char('?');
        }
    }
    return entry.size() > 64 ? entry.left(64) + QChar(0x2026) : entry;
}

// The clients tracked on an X11 desktop, with those the user names besides them.
RemoteClient trackedClients(const Note& note) {
    const ExtraClients extra = parseExtraClients(qEnvironmentVariable(extraClientsVariable));
    if (note && !extra.rejected.isEmpty()) {
        QStringList rejected;
        for (const QString& entry : extra.rejected) {
            rejected.append(shown(entry));
        }
        note(QStringLiteral("%1: not taken as client executables: %2")
                 .arg(QLatin1String(extraClientsVariable), rejected.join(QStringLiteral(", "))));
    }
    return linuxRdpClients(extra.names);
}

// Where the sessions come from when no document is named, in a line for the user.
QString x11Source(bool connected) {
    const QString display = qEnvironmentVariable("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (connected) {
        return QStringLiteral("Sessions are read from the X11 display %1%2.")
            .arg(display,
                 wayland ? QStringLiteral(" (Wayland clients' windows are not seen)") : QString());
    }
    if (display.isEmpty()) {
        return wayland ? QStringLiteral(
                             "No sessions can be seen: this Wayland session has no X server "
                             "(Xwayland), and sessions are read from an X11 display.")
                       : QStringLiteral(
                             "No sessions can be seen: there is no X11 display (DISPLAY is not "
                             "set).");
    }
    return QStringLiteral("No sessions can be seen: no X server answers on the display %1.")
        .arg(display);
}

// The desktop's accessibility switch, as Accessibility trust: each check remembers what stands
// in the way, and the debug log hears when that changes.
class AccessibilityTrust {
public:
    explicit AccessibilityTrust(Note note) : note_(std::move(note)) {}

    bool check() { return remember(bus_.status()); }
    bool grant() { return remember(bus_.switchOn()); }
    QString advice() const {
        std::lock_guard lock(mutex_);
        return advice_;
    }

private:
    bool remember(const AccessibilityBus::Status& status) {
        const QString advice = accessibilityAdvice(status);
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            changed = !known_ || advice != advice_;
            known_ = true;
            advice_ = advice;
        }
        if (changed && note_) {
            note_(advice.isEmpty() ? QStringLiteral("Accessibility: the desktop's switch is on")
                                   : QStringLiteral("Accessibility: ") + advice);
        }
        return status.state == AccessibilityBus::State::enabled;
    }

    const AccessibilityBus bus_;
    const Note note_;
    mutable std::mutex mutex_;
    bool known_ = false;
    QString advice_;
};

// The macOS-only services, from one of the two desktops.
struct Desktop {
    std::unique_ptr<sim::DesktopDocumentSource> document;
    std::unique_ptr<sim::SimulatedDesktop> simulated;
    std::unique_ptr<AccessibilityTrust> trust;
    std::unique_ptr<x11::X11Desktop> x11;
    RemoteClient client;
    QString source;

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

Desktop makeDesktop(Note note) {
    Desktop d;
    d.document = desktopDocument(note);
    if (d.document) {
        sim::DesktopDocumentSource* document = d.document.get();
        d.simulated = std::make_unique<sim::SimulatedDesktop>(
            sim::SimulatedDesktop::SnapshotProvider([document] { return document->snapshot(); }),
            sim::SimulatedDesktop::Records::none);
        // What "Focus Active Session" did, for whoever drives the simulated desktop.
        d.simulated->setEventSink(
            [path = sim::DesktopDocumentSource::eventLogPath(document->path())](
                const sim::Event& event) { sim::appendEventLine(path, event); });
        d.client = windowsApp();
        d.source = QStringLiteral("Sessions are read from the simulated desktop in %1.")
                       .arg(QDir::toNativeSeparators(document->path()));
    } else {
        // Without a display the adapter still answers, with no windows to read.
        auto display = x11::X11Display::open();
        d.source = x11Source(display != nullptr);
        d.client = trackedClients(note);
        d.trust = std::make_unique<AccessibilityTrust>(note);
        AccessibilityTrust* trust = d.trust.get();
        d.x11 = std::make_unique<x11::X11Desktop>(
            std::move(display),
            x11::X11Desktop::Options{
                std::get<Executables>(d.client.lookup).names, [trust] { return trust->check(); },
                [trust] { return trust->advice(); }, [trust] { return trust->grant(); }});
    }
    if (note) {
        note(d.source);
        note(QStringLiteral("Tracking %1: %2").arg(d.client.displayName, lookupText(d.client)));
    }
    return d;
}

class LinuxPlatform final : public Platform {
public:
    explicit LinuxPlatform(PlatformOptions options)
        : dispatch_(setUpQueueThread, setQueueThreadWaitSlack),
          desktop_(makeDesktop(options.note)),
          workspace_(QDBusConnection::systemBus()),
          loginItem_(QCoreApplication::applicationFilePath(), std::move(options.note)) {}

    Dispatcher& dispatch() override { return dispatch_; }
    AccessibilityPort& accessibility() override { return desktop_.accessibility(); }
    AppleEventsPort& appleEvents() override { return desktop_.appleEvents(); }
    WindowListPort& windowList() override { return desktop_.windowList(); }
    ApplicationsPort& applications() override { return desktop_.applications(); }
    RemoteClient remoteClient() override { return desktop_.client; }
    QString sessionSource() override { return desktop_.source; }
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
