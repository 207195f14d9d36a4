#pragma once

// The workspace on Linux: running applications and their activation come from another port (the
// simulated desktop), URLs open with the user's default application, and system wake comes from
// the login manager.

#include "platform/WakeObservers.h"
#include "platform/Workspace.h"

#include <QDBusConnection>

#include <functional>

#include <map>
#include <memory>
#include <mutex>

namespace nmt::platform {

class LogindWakeSource;

// Create and destroy it on the main thread: wakes are reported there.
class LinuxWorkspace final : public WorkspacePort {
public:
    // `applications` answers the running-application and activation calls; wakes come from the
    // login manager on `bus`.
    explicit LinuxWorkspace(WorkspacePort& applications,
                            const QDBusConnection& bus = QDBusConnection::systemBus());
    ~LinuxWorkspace() override;

    std::vector<RunningApplication> runningApplications(const ClientLookup& client) override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    bool activate(const RunningApplication& app, unsigned options) override;
    void activateSelfIgnoringOtherApps() override;
    void yieldActivation(const RunningApplication& app) override;

    bool openURL(const QUrl& url) override;

    WakeObserverToken addWakeObserver(std::function<void()> onWake) override;
    void removeWakeObserver(WakeObserverToken token) override;

    // Delivers a wake to every observer.
    void notifyWake();

private:
    WorkspacePort& applications_;
    WakeObservers observers_;
    std::unique_ptr<LogindWakeSource> wakeSource_;
};

}  // namespace nmt::platform
