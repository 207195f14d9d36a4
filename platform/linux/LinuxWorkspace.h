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
#include <vector>

class QProcess;

namespace nmt::platform {

class LogindWakeSource;

// Create and destroy it on the main thread: wakes are reported there.
class LinuxWorkspace final : public WorkspacePort {
public:
    // `applications` answers the running-application and activation calls; wakes come from the
    // login manager on `bus`.
    // System Settings addresses go to `openSettings` when there is one: this desktop has no such
    // pages, and whoever gives it knows what stands for them.
    explicit LinuxWorkspace(WorkspacePort& applications,
                            const QDBusConnection& bus = QDBusConnection::systemBus(),
                            std::function<bool(const QUrl&)> openSettings = {});
    ~LinuxWorkspace() override;

    std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    bool activate(const RunningApplication& app, unsigned options) override;
    void activateSelfIgnoringOtherApps() override;

    bool openURL(const QUrl& url) override;
    // Through xdg-open, whose exit says whether an application took the file.
    void openFile(const QUrl& url, std::function<void(const QString& failure)> done) override;

    WakeObserverToken addWakeObserver(std::function<void()> onWake) override;
    void removeWakeObserver(WakeObserverToken token) override;

    // Delivers a wake to every observer.
    void notifyWake();

private:
    WorkspacePort& applications_;
    std::function<bool(const QUrl&)> openSettings_;
    WakeObservers observers_;
    std::unique_ptr<LogindWakeSource> wakeSource_;
    // The openers still running; the ones left when the workspace goes are ended with it.
    std::vector<std::unique_ptr<QProcess>> openers_;
};

}  // namespace nmt::platform
