#include "platform/macos/MacAccessibility.h"

#include "platform/TitleCap.h"
#include "platform/macos/CFRef.h"
#include "platform/macos/CFValues.h"

#include <ApplicationServices/ApplicationServices.h>

#include <memory>
#include <optional>

#include <unistd.h>

namespace nmt::platform::macos {
namespace {

// The element a handle of ours refers to; none for a handle another port made.
AXUIElementRef elementOf(const AXElement& element) {
    return static_cast<AXUIElementRef>(element.retained.get());
}

}  // namespace

MacAccessibility::MacAccessibility(std::function<void()> openSettingsPage)
    : openSettingsPage_(std::move(openSettingsPage)) {
    // Set on the system-wide element, the timeout is the default of every element, those the
    // platform makes inside a call included; setting it messages nobody.
    const auto systemWide = CFRef<AXUIElementRef>::adopt(AXUIElementCreateSystemWide());
    if (systemWide.get()) {
        AXUIElementSetMessagingTimeout(systemWide.get(), axMessagingTimeoutSeconds);
    }
}

bool MacAccessibility::isProcessTrusted() {
    return AXIsProcessTrusted() != 0;
}

void MacAccessibility::requestAccessibilityGrant() {
    const void* keys[] = {kAXTrustedCheckOptionPrompt};
    const void* values[] = {kCFBooleanTrue};
    const auto options = CFRef<CFDictionaryRef>::adopt(
        CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                           &kCFTypeDictionaryValueCallBacks));
    AXIsProcessTrustedWithOptions(options.get());  // the answer shows in the next poll
    if (openSettingsPage_) {
        openSettingsPage_();
    }
}

AXElement MacAccessibility::createApplication(std::int32_t pid) {
    const AXUIElementRef application = AXUIElementCreateApplication(static_cast<pid_t>(pid));
    if (!application) {
        return {};
    }
    AXElement element = retainElement(application);
    CFRelease(application);  // the handle holds its own reference now
    return element;
}

AXCopyResult MacAccessibility::copyAttributeValue(const AXElement& element,
                                                  const QString& attribute) {
    const AXUIElementRef ref = elementOf(element);
    if (!ref) {
        return {ax_error::invalidUIElement, std::nullopt};
    }
    const auto name = makeCFString(attribute);
    CFRef<CFTypeRef> value;
    const AXError error = AXUIElementCopyAttributeValue(ref, name.get(), value.out());
    if (error == kAXErrorSuccess && attribute == QLatin1String("AXTitle") && value &&
        CFGetTypeID(value.get()) == CFStringGetTypeID()) {
        // A title may be of any length: only what is kept of it is copied out (TitleCap.h).
        bool cut = false;
        QString title =
            prefixFromCFString(static_cast<CFStringRef>(value.get()), maxTitleLength, cut);
        return {error, AXValue(cappedTitle(std::move(title), cut))};
    }
    return toCopyResult(error, value.get());
}

std::int32_t MacAccessibility::setAttributeValue(const AXElement& element, const QString& attribute,
                                                 const AXValue& value) {
    const AXUIElementRef ref = elementOf(element);
    if (!ref) {
        return ax_error::invalidUIElement;
    }
    const auto name = makeCFString(attribute);
    if (const bool* flag = std::get_if<bool>(&value)) {
        // The constant booleans are never released.
        return AXUIElementSetAttributeValue(ref, name.get(),
                                            *flag ? kCFBooleanTrue : kCFBooleanFalse);
    }
    if (const QString* text = std::get_if<QString>(&value)) {
        return AXUIElementSetAttributeValue(ref, name.get(), makeCFString(*text).get());
    }
    return ax_error::illegalArgument;
}

AXPidResult MacAccessibility::getPid(const AXElement& element) {
    const AXUIElementRef ref = elementOf(element);
    if (!ref) {
        return {ax_error::invalidUIElement, 0};
    }
    pid_t pid = 0;
    const AXError error = AXUIElementGetPid(ref, &pid);
    return {error, error == kAXErrorSuccess ? static_cast<std::int32_t>(pid) : 0};
}

std::int32_t MacAccessibility::performAction(const AXElement& element, const QString& action) {
    const AXUIElementRef ref = elementOf(element);
    if (!ref) {
        return ax_error::invalidUIElement;
    }
    return AXUIElementPerformAction(ref, makeCFString(action).get());
}

std::int32_t MacAccessibility::ownPid() {
    return static_cast<std::int32_t>(::getpid());
}

}  // namespace nmt::platform::macos
