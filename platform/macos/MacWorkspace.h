#pragma once

// The workspace on macOS: NSWorkspace's URL opening and its wake notification.

#include "platform/WakeObservers.h"
#include "platform/Workspace.h"

#include <memory>

namespace nmt::platform::macos {

// Create and destroy it on the main thread.
class MacWorkspace final : public WorkspacePort {
public:
    MacWorkspace();
    ~MacWorkspace() override;

    bool openURL(const QUrl& url) override;

    WakeObserverToken addWakeObserver(std::function<void()> onWake) override;
    void removeWakeObserver(WakeObserverToken token) override;

    struct Registration;

private:
    std::shared_ptr<WakeObservers> observers_;
    std::unique_ptr<Registration> registration_;
};

}  // namespace nmt::platform::macos
