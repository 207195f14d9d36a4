#pragma once

// The desktop's services on Linux: URLs open with the user's default application, and system wake
// comes from the login manager.

#include "platform/WakeObservers.h"
#include "platform/Workspace.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

namespace nmt::platform {

class LogindWakeSource;

// Create and destroy it on the main thread: wakes are reported there.
class LinuxWorkspace final : public WorkspacePort {
public:
    // Wakes come from the login manager on `bus`.
    explicit LinuxWorkspace(const QDBusConnection& bus = QDBusConnection::systemBus());
    ~LinuxWorkspace() override;

    bool openURL(const QUrl& url) override;

    WakeObserverToken addWakeObserver(std::function<void()> onWake) override;
    void removeWakeObserver(WakeObserverToken token) override;

    // Delivers a wake to every observer.
    void notifyWake();

private:
    WakeObservers observers_;
    std::unique_ptr<LogindWakeSource> wakeSource_;
};

}  // namespace nmt::platform
