#pragma once

// The desktop's services in a test: the URLs asked to open, in order, and system wakes the test
// delivers (from any thread).

#include "platform/WakeObservers.h"
#include "platform/Workspace.h"

#include <vector>

namespace nmt::testing {

class RecordingWorkspace final : public platform::WorkspacePort {
public:
    bool openURL(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    platform::WakeObserverToken addWakeObserver(std::function<void()> onWake) override {
        return observers_.add(std::move(onWake));
    }
    void removeWakeObserver(platform::WakeObserverToken token) override {
        observers_.remove(token);
    }

    void simulateWake() { observers_.notify(); }
    std::size_t wakeObserverCount() const { return observers_.size(); }

    // Main thread.
    std::vector<QUrl> opened;

private:
    platform::WakeObservers observers_;
};

}  // namespace nmt::testing
