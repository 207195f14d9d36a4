#pragma once

// Applications and the workspace on macOS: NSRunningApplication, the application object,
// NSWorkspace's URL opening and its wake notification.

#include "platform/WakeObservers.h"
#include "platform/Workspace.h"

#include <memory>

namespace nmt::platform::macos {

// Create and destroy it on the main thread.
class MacWorkspace final : public WorkspacePort {
public:
    MacWorkspace();
    ~MacWorkspace() override;

    std::vector<RunningApplication> runningApplications(const ClientLookup& client) override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    bool activate(const RunningApplication& app, unsigned options) override;
    void activateSelfIgnoringOtherApps() override;
    void yieldActivation(const RunningApplication& app) override;

    bool openURL(const QUrl& url) override;

    WakeObserverToken addWakeObserver(std::function<void()> onWake) override;
    void removeWakeObserver(WakeObserverToken token) override;

    struct Registration;

private:
    std::shared_ptr<WakeObservers> observers_;
    std::unique_ptr<Registration> registration_;
};

}  // namespace nmt::platform::macos
