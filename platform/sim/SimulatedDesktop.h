#pragma once

// The macOS-only services (Accessibility, System Events and Apple Events, the window server, the
// running client and its activation) played from a Desktop value. Tests give it a value; the
// application gives it a provider that reads a document on every call.

#include "platform/AppleEvents.h"
#include "platform/Applications.h"
#include "platform/WindowList.h"
#include "platform/sim/Desktop.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <variant>
#include <vector>

namespace nmt::sim {

namespace event {
struct SelfActivated {
    bool operator==(const SelfActivated&) const = default;
};
struct AppActivated {
    std::int32_t pid;
    unsigned options;
    bool operator==(const AppActivated&) const = default;
};
struct WindowRaised {
    std::int32_t pid;
    int windowIndex;
    QString title;
    bool operator==(const WindowRaised&) const = default;
};
struct PermissionAsked {
    bool askUser;
    bool operator==(const PermissionAsked&) const = default;
};
// The user was asked to grant Accessibility (the platform's prompt and settings page).
struct AccessibilityGrantRequested {
    bool operator==(const AccessibilityGrantRequested&) const = default;
};
struct TargetLaunched {
    QString bundleIdentifier;
    bool operator==(const TargetLaunched&) const = default;
};
struct ActivationYielded {
    std::int32_t pid;
    bool operator==(const ActivationYielded&) const = default;
};
struct WindowAttributeSet {
    std::int32_t pid;
    int windowIndex;
    QString attribute;
    bool value;
    bool operator==(const WindowAttributeSet&) const = default;
};
}  // namespace event
using Event =
    std::variant<event::SelfActivated, event::AppActivated, event::WindowRaised,
                 event::PermissionAsked, event::AccessibilityGrantRequested, event::TargetLaunched,
                 event::ActivationYielded, event::WindowAttributeSet>;

// One call of an Accessibility, Apple Events or window-server operation, and the thread it came
// from: what a test needs to see which work runs on the main thread.
struct PortCall {
    QString operation;  // the port's function, e.g. "copyAttributeValue"
    std::thread::id thread;
};

class SimulatedDesktop final : public platform::AccessibilityPort,
                               public platform::AppleEventsPort,
                               public platform::WindowListPort,
                               public platform::ApplicationsPort {
public:
    using Provider = std::function<Desktop()>;
    // A provider that hands out a shared, unchanging value: every call of every port reads it
    // without copying, so a scan costs in proportion to the windows it reads.
    using Snapshot = std::shared_ptr<const Desktop>;
    using SnapshotProvider = std::function<Snapshot()>;

    // Whether events and script sources are kept for events() and scriptSources(). The
    // application's desktop keeps none: it would grow with every poll for as long as it runs.
    enum class Records { kept, none };

    explicit SimulatedDesktop(Desktop desktop = {});
    explicit SimulatedDesktop(Provider provider, Records records = Records::kept);
    explicit SimulatedDesktop(SnapshotProvider provider, Records records = Records::kept);

    void setDesktop(Desktop desktop);
    Desktop desktop() const;

    std::vector<Event> events() const;
    void clearEvents();
    // Called for every recorded event, on the thread that caused it.
    void setEventSink(std::function<void(const Event&)> sink);
    // The source of every script created, oldest first.
    std::vector<QString> scriptSources() const;
    // Every call of the Accessibility, Apple Events and window-server operations, oldest first
    // (scripts' runs included).
    std::vector<PortCall> calls() const;
    // Runs inside every script run before it answers, on the thread that runs it: a test's way
    // to hold a pass in the middle.
    void setScriptGate(std::function<void()> gate);
    // Descriptors made by createDesc and not yet disposed.
    std::size_t liveDescriptorCount() const;
    // Accessibility elements handed out and not yet released.
    long liveElementCount() const;

    // Accessibility
    bool isProcessTrusted() override;
    void requestAccessibilityGrant() override;
    platform::AXElement createApplication(std::int32_t pid) override;
    platform::AXCopyResult copyAttributeValue(const platform::AXElement& element,
                                              const QString& attribute) override;
    std::int32_t setAttributeValue(const platform::AXElement& element, const QString& attribute,
                                   const platform::AXValue& value) override;
    platform::AXPidResult getPid(const platform::AXElement& element) override;
    std::int32_t performAction(const platform::AXElement& element, const QString& action) override;
    std::int32_t ownPid() override;

    // Apple Events and AppleScript
    std::unique_ptr<platform::AppleScript> createScript(const QString& source) override;
    platform::AECreateResult createDesc(std::uint32_t descriptorType,
                                        const QByteArray& data) override;
    std::int32_t disposeDesc(platform::AEDesc desc) override;
    std::int32_t determinePermissionToAutomateTarget(platform::AEDesc target,
                                                     std::uint32_t eventClass,
                                                     std::uint32_t eventId, bool askUser) override;
    std::optional<platform::AEDesc> descriptorWithBundleIdentifier(
        const QString& bundleIdentifier) override;
    // Every target is System Events here.
    bool isTargetRunning(const QString& bundleIdentifier) override;
    void launchTarget(const QString& bundleIdentifier) override;

    // Window server
    std::optional<platform::PropertyValue> copyWindowInfo(std::uint32_t options,
                                                          std::uint32_t relativeToWindow) override;

    // Applications, found by bundle identifier as on macOS.
    std::vector<platform::RunningApplication> runningApplications(
        const platform::ClientLookup& client) override;
    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override;
    bool activate(const platform::RunningApplication& app, unsigned options) override;
    void activateSelfIgnoringOtherApps() override;
    void yieldActivation(const platform::RunningApplication& app) override;

    // The derived answers, also used by the document reader's users.
    static system_events::Answer systemEventsAnswer(const Desktop& desktop);
    static WindowServerAnswer windowServerAnswer(const Desktop& desktop);

private:
    void record(Event e);
    void recordCall(const char* operation);
    bool targetRuns(const Desktop& desktop) const;
    Snapshot snapshot() const;
    // Gives the element the desktop's own reference, counted until its last copy goes.
    platform::AXElement handOut(platform::AXElement element) const;
    platform::AXCopyResult handOut(platform::AXCopyResult result) const;

    SnapshotProvider provider_;
    mutable std::mutex mutex_;
    Snapshot fixed_;  // used when no provider was given
    std::atomic<bool> usesFixed_ = false;
    const bool keepsRecords_;
    std::vector<Event> events_;
    std::function<void(const Event&)> sink_;
    std::vector<QString> scriptSources_;
    std::vector<PortCall> calls_;
    std::shared_ptr<const std::function<void()>> scriptGate_;
    bool targetLaunched_ = false;
    std::set<std::uint64_t> liveDescriptors_;
    std::uint64_t nextDescriptor_ = 1;
    const std::shared_ptr<std::atomic<long>> liveElements_ = std::make_shared<std::atomic<long>>(0);
};

}  // namespace nmt::sim
