#pragma once

// Applications on macOS: NSRunningApplication and the application object.

#include "platform/Applications.h"

namespace nmt::platform::macos {

// Main thread.
class MacApplications final : public ApplicationsPort {
public:
    std::vector<RunningApplication> runningApplications(const ClientLookup& client) override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    bool activate(const RunningApplication& app, unsigned options) override;
    void activateSelfIgnoringOtherApps() override;
    void yieldActivation(const RunningApplication& app) override;
};

}  // namespace nmt::platform::macos
