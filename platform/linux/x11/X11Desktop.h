#pragma once

// The remote-desktop client on an X11 desktop, behind the ports the detection and focus code
// use: its running instances from the processes its windows name (from all of /proc only while
// none does), its windows from the window manager as Accessibility
// elements, as the System Events name list and as the window-server list, and activation
// through the window manager. The automation permission is always granted here; Accessibility
// trust is whatever `trusted` says (the desktop's accessibility switch).
//
// xfreerdp runs one process per connection, where Windows App shows every session in one: the
// client's processes here are one application, whose element lists the windows of them all.
//
// Only the client's ordinary top-level windows are listed as its windows (isSessionCandidate):
// its dialogs and the windows kept above its main window are never sessions.
//
// A pass sees one consistent picture and costs one round of requests to the server: the window
// list read to find the client's instances is the one the application element's AXWindows reads
// right after (asked at any other moment, it reads the window manager itself), the window
// elements it hands out are read from that list, and the System Events name list that follows is
// taken from it too.

#include "platform/Accessibility.h"
#include "platform/AppleEvents.h"
#include "platform/Applications.h"
#include "platform/WindowList.h"
#include "platform/linux/x11/WindowFacts.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace nmt::platform::x11 {

class X11Display;

class X11Desktop final : public AccessibilityPort,
                         public AppleEventsPort,
                         public WindowListPort,
                         public ApplicationsPort {
public:
    struct Options {
        QStringList clientPrograms;  // the executables whose windows are the client's
        std::function<bool()> trusted;
        std::function<QString()> trustAdvice;
        // What "grant Accessibility" does here (the desktop's accessibility switch turned on).
        std::function<bool()> grantAccessibility;
        QString procRoot = QStringLiteral("/proc");
    };

    X11Desktop(std::unique_ptr<X11Display> display, Options options);
    ~X11Desktop() override;

    // Accessibility
    bool isProcessTrusted() override;
    void requestAccessibilityGrant() override;
    QString trustAdvice() override;
    AXElement createApplication(std::int32_t pid) override;
    AXCopyResult copyAttributeValue(const AXElement& element, const QString& attribute) override;
    // Nothing is settable: the window manager's activation, which AXRaise asks for, restores a
    // minimised window and focuses it.
    std::int32_t setAttributeValue(const AXElement& element, const QString& attribute,
                                   const AXValue& value) override;
    AXPidResult getPid(const AXElement& element) override;
    std::int32_t performAction(const AXElement& element, const QString& action) override;
    std::int32_t ownPid() override;

    // Apple Events and AppleScript
    std::unique_ptr<AppleScript> createScript(const QString& source) override;
    AECreateResult createDesc(std::uint32_t descriptorType, const QByteArray& data) override;
    std::int32_t disposeDesc(AEDesc desc) override;
    std::int32_t determinePermissionToAutomateTarget(AEDesc target, std::uint32_t eventClass,
                                                     std::uint32_t eventId, bool askUser) override;
    std::optional<AEDesc> descriptorWithBundleIdentifier(const QString& bundleIdentifier) override;
    // There is no target to start: the window manager answers for System Events.
    bool isTargetRunning(const QString& bundleIdentifier) override;
    void launchTarget(const QString& bundleIdentifier) override;

    // Window server
    std::optional<PropertyValue> copyWindowInfo(std::uint32_t options,
                                                std::uint32_t relativeToWindow) override;

    // Applications, found by their executables' names.
    std::vector<RunningApplication> runningApplications(const ClientLookup& client) override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    bool activate(const RunningApplication& app, unsigned options) override;
    void activateSelfIgnoringOtherApps() override;

    // The names System Events would list for the client's windows, one a line: from the list
    // the last AXWindows read, once, or else read now.
    std::optional<QString> clientWindowNames();

private:
    std::optional<X11Window> knownWindow(std::uint32_t id) const;
    // Which of the client's programs a process of this user runs; empty for none.
    QString clientProgramOf(std::int32_t pid) const;
    // clientProgramOf, asked once per process.
    class ClientCheck {
    public:
        explicit ClientCheck(const X11Desktop& desktop,
                             std::unordered_map<std::int32_t, QString> answers = {});
        const QString& program(std::int32_t pid);
        bool operator()(std::int32_t pid) { return !program(pid).isEmpty(); }
        std::unordered_map<std::int32_t, QString> answers() && { return std::move(answers_); }

    private:
        const X11Desktop& desktop_;
        std::unordered_map<std::int32_t, QString> answers_;
    };
    // Any call but the AXWindows that follows the instances' lookup drops what it read.
    void dropPicture();

    const std::unique_ptr<X11Display> display_;
    const Options options_;
    const std::uint32_t uid_;
    mutable std::mutex mutex_;
    std::unordered_map<std::uint32_t, X11Window> windows_;  // as the last AXWindows read them
    // The window list the client's instances were just found in, and what is known of its
    // processes, for the AXWindows that follows in the pass; taken by it, dropped by any other
    // call that comes first.
    struct WindowPicture {
        std::vector<X11Window> windows;
        std::unordered_map<std::int32_t, QString> clients;
    };
    std::optional<WindowPicture> picture_;
    // The client's windows in that list, for the name list; taken by the first that asks.
    struct WindowNames {
        std::vector<QString> titles;  // of the named candidates, in mapping order
        bool clientSeen = false;
    };
    std::optional<WindowNames> names_;
    std::uint64_t nextDescriptor_ = 1;
};

}  // namespace nmt::platform::x11
