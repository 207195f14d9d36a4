#pragma once

// The desktop's services: opening URLs with the default application, and the system-wake
// notification.

#include <QUrl>

#include <cstdint>
#include <functional>

namespace nmt::platform {

using WakeObserverToken = std::uint64_t;

class WorkspacePort {
public:
    virtual ~WorkspacePort() = default;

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
