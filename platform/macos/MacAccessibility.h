#pragma once

// The Accessibility interface of macOS. Every call but the trust query messages the target
// application and can block for the platform's messaging timeout (about six seconds) while it does
// not answer: callers keep them on the session monitor's queue, never on the main thread.

#include "platform/Accessibility.h"

namespace nmt::platform::macos {

class MacAccessibility final : public AccessibilityPort {
public:
    bool isProcessTrusted() override;
    AXElement createApplication(std::int32_t pid) override;
    AXCopyResult copyAttributeValue(const AXElement& element, const QString& attribute) override;
    AXPidResult getPid(const AXElement& element) override;
    std::int32_t performAction(const AXElement& element, const QString& action) override;
    std::int32_t ownPid() override;

    // The trust query that may show the platform's prompt pointing the user to System Settings;
    // answers at once, before the user has decided.
    bool requestTrust();
};

}  // namespace nmt::platform::macos
