#pragma once

// The automation permission for System Events, asked about the target as a whole rather than
// about one particular event.

#include "platform/AppleEvents.h"

#include <QString>

namespace nmt {

inline const QString systemEventsBundleIdentifier = QStringLiteral("com.apple.systemevents");
// The Apple Event wildcard, for both the event class and the event identifier.
inline constexpr std::uint32_t anyAppleEvent = platform::fourCharCode("****");
// The descriptor type of an application bundle identifier.
inline constexpr std::uint32_t bundleIdentifierDescriptorType = platform::fourCharCode("bund");

// Never asks the user. Any answer but "permitted" is false, a target that does not run included.
bool checkAppleEventsPermission(platform::AppleEventsPort& appleEvents);

// Lets the operating system put its consent question to the user; returns when that is settled.
// The answer is not examined: it shows in the next check.
void requestAppleEventsPermission(platform::AppleEventsPort& appleEvents);

}  // namespace nmt
