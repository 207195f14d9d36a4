#pragma once

// Apple Events and AppleScript on macOS: address descriptors and the automation permission
// (Apple Event Manager), scripts compiled and run by NSAppleScript.

#include "platform/AppleEvents.h"

#include <map>
#include <memory>
#include <mutex>

namespace nmt::platform::macos {

class MacAppleEvents final : public AppleEventsPort {
public:
    MacAppleEvents();
    ~MacAppleEvents() override;

    // NSAppleScript is not safe for concurrent use; the old documentation even asks for the main
    // thread. Since macOS 10.6 a script may run on a background thread as long as one thread at a
    // time uses AppleScript: create and run every script on the session monitor's serial queue
    // only, and nowhere else.
    std::unique_ptr<AppleScript> createScript(const QString& source) override;

    AECreateResult createDesc(std::uint32_t descriptorType, const QByteArray& data) override;
    std::int32_t disposeDesc(AEDesc desc) override;
    std::int32_t determinePermissionToAutomateTarget(AEDesc target, std::uint32_t eventClass,
                                                     std::uint32_t eventId, bool askUser) override;
    std::optional<AEDesc> descriptorWithBundleIdentifier(const QString& bundleIdentifier) override;
    // NSRunningApplication, which is thread-safe, answers for the target.
    bool isTargetRunning(const QString& bundleIdentifier) override;
    // NSWorkspace opens the application without activating it, on the main thread.
    void launchTarget(const QString& bundleIdentifier) override;

    struct Descriptors;

private:
    // The permission queries run on the permissions queues and on the main thread.
    std::mutex mutex_;
    std::unique_ptr<Descriptors> descriptors_;
};

}  // namespace nmt::platform::macos
