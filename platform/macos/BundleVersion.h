#pragma once

// The version keys of a bundle's information dictionary. Portable, so that it is tested on every
// platform.

#include "platform/ApplicationVersion.h"
#include "platform/PropertyValue.h"

namespace nmt::platform::macos {

inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
inline const QString buildVersionKey = QStringLiteral("CFBundleVersion");

// A key counts only when it is present and holds text.
inline ApplicationVersion versionFromInfoDictionary(const PropertyDict& info) {
    const auto text = [&info](const QString& key) -> std::optional<QString> {
        const PropertyValue* value = lookup(info, key);
        const QString* string = value ? value->asText() : nullptr;
        return string ? std::optional<QString>(*string) : std::nullopt;
    };
    return {text(shortVersionKey), text(buildVersionKey)};
}

}  // namespace nmt::platform::macos
