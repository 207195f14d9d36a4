#pragma once

// Applications and workspace: running applications and their activation, this application's own
// activation, opening URLs with the default application, and the system-wake notification.

#include "platform/RemoteClient.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nmt::platform {

struct RunningApplication {
    std::int32_t processIdentifier = 0;
    // The executable's name, where the platform tells it apart from the client's (Linux).
    QString executableName = {};
    bool operator==(const RunningApplication&) const = default;
};

inline constexpr unsigned activateAllWindows = 1;

using WakeObserverToken = std::uint64_t;

class WorkspacePort {
public:
    virtual ~WorkspacePort() = default;

    // In the order the platform lists them; empty when none runs.
    virtual std::vector<RunningApplication> runningApplications(const ClientLookup& client) = 0;
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    // False when the platform refused the activation.
    virtual bool activate(const RunningApplication& app, unsigned options) = 0;
    virtual void activateSelfIgnoringOtherApps() = 0;
    // Where activation is cooperative, the active application lets `app` take activation from
    // it; call it while handling the user's action. Nothing where activation is not cooperative.
    virtual void yieldActivation(const RunningApplication& app) { (void)app; }

    virtual bool openURL(const QUrl& url) = 0;

    // The callback may run on any thread.
    virtual WakeObserverToken addWakeObserver(std::function<void()> onWake) = 0;
    virtual void removeWakeObserver(WakeObserverToken token) = 0;
};

}  // namespace nmt::platform
