#include "permissions/AppleEventsPermission.h"

namespace nmt {

bool checkAppleEventsPermission(platform::AppleEventsPort& appleEvents) {
    const QByteArray bundleIdentifier = systemEventsBundleIdentifier.toUtf8();
    if (bundleIdentifier.isEmpty()) {
        return false;
    }
    const auto created = appleEvents.createDesc(bundleIdentifierDescriptorType, bundleIdentifier);
    if (created.error != 0 || !created.desc) {
        return false;  // nothing was created, so nothing is released
    }
    const bool permitted = appleEvents.determinePermissionToAutomateTarget(
                               *created.desc, anyAppleEvent, anyAppleEvent, false) == 0;
    appleEvents.disposeDesc(*created.desc);
    return permitted;
}

void requestAppleEventsPermission(platform::AppleEventsPort& appleEvents) {
    // Owned by the platform: not ours to dispose.
    const auto target = appleEvents.descriptorWithBundleIdentifier(systemEventsBundleIdentifier);
    if (!target) {
        return;
    }
    appleEvents.determinePermissionToAutomateTarget(*target, anyAppleEvent, anyAppleEvent, true);
}

}  // namespace nmt
