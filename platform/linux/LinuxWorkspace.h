#pragma once

// The desktop's services on Linux: URLs open with the user's default application, and system wake
// comes from the login manager.

#include "platform/WakeObservers.h"
#include "platform/Workspace.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace nmt::platform {

class LogindWakeSource;

// Create and destroy it on the main thread: wakes are reported there.
class LinuxWorkspace final : public WorkspacePort {
public:
    // Wakes come from the login manager on `bus`.
    explicit LinuxWorkspace(const QDBusConnection& bus = QDBusConnection::systemBus());
    ~LinuxWorkspace() override;

    bool openURL(const QUrl& url) override;
    // Through xdg-open, whose exit says whether an application took the file.
    void openFile(const QUrl& url, std::function<void(const QString& failure)> done) override;

    WakeObserverToken addWakeObserver(std::function<void()> onWake) override;
    void removeWakeObserver(WakeObserverToken token) override;

    // Delivers a wake to every observer.
    void notifyWake();

private:
    WakeObservers observers_;
    std::unique_ptr<LogindWakeSource> wakeSource_;
    // The openers still running; the ones left when the workspace goes are ended with it.
    std::vector<std::unique_ptr<QProcess>> openers_;
};

}  // namespace nmt::platform
