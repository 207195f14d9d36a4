#pragma once

// The window-server list: one dictionary per window, keyed as the platform keys them.

#include "platform/PropertyValue.h"

#include <cstdint>
#include <optional>

namespace nmt::platform {

namespace window_key {
inline const QString ownerPid = QStringLiteral("kCGWindowOwnerPID");
inline const QString layer = QStringLiteral("kCGWindowLayer");
inline const QString bounds = QStringLiteral("kCGWindowBounds");
inline const QString width = QStringLiteral("Width");
inline const QString height = QStringLiteral("Height");
}  // namespace window_key

inline constexpr std::uint32_t windowListExcludeDesktopElements = 16;

class WindowListPort {
public:
    virtual ~WindowListPort() = default;
    // Absent when the list is unavailable; otherwise whatever the platform returned, normally a
    // list of dictionaries.
    virtual std::optional<PropertyValue> copyWindowInfo(std::uint32_t options,
                                                        std::uint32_t relativeToWindow) = 0;
};

}  // namespace nmt::platform
