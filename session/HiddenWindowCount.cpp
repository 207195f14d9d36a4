#include "session/HiddenWindowCount.h"

#include <set>

namespace nmt {

using namespace platform;

int countLargeHiddenWindows(ApplicationsPort& applications, WindowListPort& windowList,
                            const platform::RemoteClient& client, DebugCollector* collector) {
    const auto instances = applications.runningApplications(client.lookup);
    if (instances.empty()) {
        return 0;
    }
    std::set<std::int64_t> pids;
    for (const auto& app : instances) {
        pids.insert(app.processIdentifier);
    }

    const auto info = windowList.copyWindowInfo(windowListExcludeDesktopElements, 0);
    const PropertyList* windows = info ? info->asList() : nullptr;
    if (!windows) {
        return 0;
    }
    for (const auto& window : *windows) {
        if (!window.asDict()) {
            return 0;  // not a list of dictionaries
        }
    }

    int count = 0;
    for (const auto& window : *windows) {
        const PropertyDict& entry = *window.asDict();

        const PropertyValue* owner = lookup(entry, window_key::ownerPid);
        const auto ownerPid = owner ? owner->asInteger() : std::nullopt;
        if (!ownerPid || !pids.contains(*ownerPid)) {
            continue;
        }
        // A missing or non-integer layer does not exclude the window.
        if (const PropertyValue* layer = lookup(entry, window_key::layer)) {
            if (auto value = layer->asInteger(); value && *value != 0) {
                continue;
            }
        }
        const PropertyValue* boundsValue = lookup(entry, window_key::bounds);
        const PropertyDict* bounds = boundsValue ? boundsValue->asDict() : nullptr;
        if (!bounds || bounds->empty()) {
            continue;
        }
        const PropertyValue* width = lookup(*bounds, window_key::width);
        const PropertyValue* height = lookup(*bounds, window_key::height);
        const auto w = width ? width->asNumber() : std::nullopt;
        const auto h = height ? height->asNumber() : std::nullopt;
        if (!w || !h) {
            continue;
        }
        if (*w >= hiddenSessionMinWidth && *h >= hiddenSessionMinHeight) {
            ++count;
        }
    }

    trace(collector, QStringLiteral("CG tiebreaker: %1 large hidden window(s)").arg(count));
    return count;
}

}  // namespace nmt
