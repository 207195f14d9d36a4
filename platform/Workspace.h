#pragma once

// The desktop's services: opening URLs with the default application, and the system-wake
// notification.

#include <QUrl>

#include <cstdint>
#include <functional>

namespace nmt::platform {

using WakeObserverToken = std::uint64_t;

class WorkspacePort {
public:
    virtual ~WorkspacePort() = default;

    virtual bool openURL(const QUrl& url) = 0;

    // The callback may run on any thread.
    virtual WakeObserverToken addWakeObserver(std::function<void()> onWake) = 0;
    virtual void removeWakeObserver(WakeObserverToken token) = 0;
};

}  // namespace nmt::platform
