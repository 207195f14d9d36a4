#pragma once

// Core Foundation values to and from the ports' values: text both ways, property lists and
// Accessibility attribute values one way (the rules are in ValueConversion.h).

#include "platform/Accessibility.h"
#include "platform/PropertyValue.h"
#include "platform/macos/CFRef.h"

#include <CoreFoundation/CoreFoundation.h>

#include <QString>

#include <optional>

namespace nmt::platform::macos {

CFRef<CFStringRef> makeCFString(const QString& text);
QString fromCFString(CFStringRef text);
// At most `maxLength` code units of the text, not ending inside a surrogate pair; `cut`: there
// was more.
QString prefixFromCFString(CFStringRef text, qsizetype maxLength, bool& cut);

// Absent for values a property list cannot hold.
std::optional<PropertyValue> toPropertyValue(CFTypeRef value);
// Every element inside keeps its own reference.
AXValue toAXValue(CFTypeRef value);
// One attribute read: its error code and what it copied out (may be null).
AXCopyResult toCopyResult(std::int32_t error, CFTypeRef value);
// Every Accessibility message to an element handed out gives up after this many seconds.
inline constexpr float axMessagingTimeoutSeconds = 1.0f;

// An element handle that shares one reference to `element` (retained here), with its messaging
// timeout set: an element made by another element's attribute does not inherit it.
AXElement retainElement(CFTypeRef element);

}  // namespace nmt::platform::macos
