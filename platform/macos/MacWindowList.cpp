#include "platform/macos/MacWindowList.h"

#include "platform/macos/CFRef.h"
#include "platform/macos/CFValues.h"

#include <CoreGraphics/CoreGraphics.h>

namespace nmt::platform::macos {

static_assert(windowListExcludeDesktopElements == kCGWindowListExcludeDesktopElements);

std::optional<PropertyValue> MacWindowList::copyWindowInfo(std::uint32_t options,
                                                           std::uint32_t relativeToWindow) {
    const auto list = CFRef<CFArrayRef>::adopt(CGWindowListCopyWindowInfo(
        static_cast<CGWindowListOption>(options), static_cast<CGWindowID>(relativeToWindow)));
    if (!list) {
        return std::nullopt;
    }
    return toPropertyValue(list.get());
}

}  // namespace nmt::platform::macos
