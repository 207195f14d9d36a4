#include "platform/WakeObservers.h"

#include <vector>

namespace nmt::platform {

WakeObserverToken WakeObservers::add(std::function<void()> onWake) {
    std::lock_guard lock(mutex_);
    const auto token = nextToken_++;
    observers_.emplace(token, std::move(onWake));
    return token;
}

void WakeObservers::remove(WakeObserverToken token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void WakeObservers::notify() {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer();
    }
}

std::size_t WakeObservers::size() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
}

}  // namespace nmt::platform
