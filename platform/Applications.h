#pragma once

// Applications: the running instances of an application and their activation, and this
// application's own activation.

#include "platform/RemoteClient.h"

#include <QString>

#include <cstdint>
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

class ApplicationsPort {
public:
    virtual ~ApplicationsPort() = default;

    // In the order the platform lists them; empty when none runs.
    virtual std::vector<RunningApplication> runningApplications(const ClientLookup& client) = 0;
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    // False when the platform refused the activation.
    virtual bool activate(const RunningApplication& app, unsigned options) = 0;
    virtual void activateSelfIgnoringOtherApps() = 0;
    // Where activation is cooperative, the active application lets `app` take activation from
    // it; call it while handling the user's action. Nothing where activation is not cooperative.
    virtual void yieldActivation(const RunningApplication& app) { (void)app; }
};

}  // namespace nmt::platform
