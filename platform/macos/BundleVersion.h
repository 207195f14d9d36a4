#pragma once

// The version the application shows, from its bundle's information dictionary: the short version
// string, else the build version, else "?".

#include "platform/PropertyValue.h"

#include <QString>

namespace nmt::platform::macos {

inline QString bundleVersion(const PropertyDict& info) {
    for (const auto* key : {"CFBundleShortVersionString", "CFBundleVersion"}) {
        const PropertyValue* value = lookup(info, QString::fromLatin1(key));
        if (value && value->asText() && !value->asText()->isEmpty()) {
            return *value->asText();
        }
    }
    return QStringLiteral("?");
}

}  // namespace nmt::platform::macos
