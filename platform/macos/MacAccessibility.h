#pragma once

// The Accessibility interface of macOS. Every call but the trust queries messages the target
// application and blocks until it answers: every element handed out, and the default for all
// others, gives up after axMessagingTimeoutSeconds (the platform's own default is about six
// seconds). The detection keeps its calls on the session monitor's queue; focus makes a few on
// the main thread, each bounded so.

#include "platform/Accessibility.h"

#include <functional>

namespace nmt::platform::macos {

class MacAccessibility final : public AccessibilityPort {
public:
    // `openSettingsPage` opens the Accessibility page of System Settings; any thread. Create the
    // port on the main thread.
    explicit MacAccessibility(std::function<void()> openSettingsPage);

    bool isProcessTrusted() override;
    // The trust query with the prompt: it is what puts this application in the Accessibility
    // list of System Settings, and it prompts asynchronously, answering at once. Then the page.
    void requestAccessibilityGrant() override;
    AXElement createApplication(std::int32_t pid) override;
    AXCopyResult copyAttributeValue(const AXElement& element, const QString& attribute) override;
    // Text and booleans; any other value is an illegal argument.
    std::int32_t setAttributeValue(const AXElement& element, const QString& attribute,
                                   const AXValue& value) override;
    AXPidResult getPid(const AXElement& element) override;
    std::int32_t performAction(const AXElement& element, const QString& action) override;
    std::int32_t ownPid() override;

private:
    const std::function<void()> openSettingsPage_;
};

}  // namespace nmt::platform::macos
