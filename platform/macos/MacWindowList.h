#pragma once

// The window server's list of windows, as property-list values.

#include "platform/WindowList.h"

namespace nmt::platform::macos {

class MacWindowList final : public WindowListPort {
public:
    std::optional<PropertyValue> copyWindowInfo(std::uint32_t options,
                                                std::uint32_t relativeToWindow) override;
};

}  // namespace nmt::platform::macos
