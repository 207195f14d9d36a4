#pragma once

// QString and NSString, both ways (through Core Foundation's toll-free bridge).

#include "platform/macos/CFValues.h"

#import <Foundation/Foundation.h>

#include <QString>

namespace nmt::platform::macos {

inline NSString* toNSString(const QString& text) {
    return (__bridge_transfer NSString*)CFStringCreateWithCharacters(
        kCFAllocatorDefault, reinterpret_cast<const UniChar*>(text.utf16()), text.size());
}

inline QString fromNSString(NSString* text) {
    return fromCFString((__bridge CFStringRef)text);
}

}  // namespace nmt::platform::macos
