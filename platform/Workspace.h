#pragma once

// Applications and workspace: running applications and their activation, this application's own
// activation, opening URLs with the default application, and the system-wake notification.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nmt::platform {

struct RunningApplication {
    std::int32_t processIdentifier = 0;
    bool operator==(const RunningApplication&) const = default;
};

inline constexpr unsigned activateAllWindows = 1;

using WakeObserverToken = std::uint64_t;

class WorkspacePort {
public:
    virtual ~WorkspacePort() = default;

    // In the order the platform lists them; empty when none runs.
    virtual std::vector<RunningApplication> runningApplications(
        const QString& bundleIdentifier) = 0;
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    virtual bool activate(const RunningApplication& app, unsigned options) = 0;
    virtual void activateSelfIgnoringOtherApps() = 0;

    virtual bool openURL(const QUrl& url) = 0;
    // Opens a file with the user's default application for it and tells `done`, on the main
    // thread, how that went: empty when it opened, else what went wrong in words. Main thread.
    // Where the platform's answer to openURL says it all, this is that answer.
    virtual void openFile(const QUrl& url, std::function<void(const QString& failure)> done) {
        done(openURL(url) ? QString() : QStringLiteral("no application opened it"));
    }

    // The callback may run on any thread.
    virtual WakeObserverToken addWakeObserver(std::function<void()> onWake) = 0;
    virtual void removeWakeObserver(WakeObserverToken token) = 0;
};

}  // namespace nmt::platform
