#pragma once

// The observers of system wake, for a workspace port to keep: registered and removed from any
// thread, and told of a wake outside the lock, so an observer may remove itself.

#include "platform/Workspace.h"

#include <functional>
#include <map>
#include <mutex>

namespace nmt::platform {

class WakeObservers {
public:
    WakeObserverToken add(std::function<void()> onWake);
    void remove(WakeObserverToken token);
    void notify();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<WakeObserverToken, std::function<void()>> observers_;
    WakeObserverToken nextToken_ = 1;
};

}  // namespace nmt::platform
