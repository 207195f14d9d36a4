#pragma once

// SIGINT, SIGTERM and SIGHUP reach the main thread as dispatch signal sources on the main queue,
// so that the application can end its runs in order. Destroying it restores the default handling.

#include <functional>
#include <memory>

namespace nmt::platform::macos {

class MacTerminationSignals {
public:
    MacTerminationSignals();
    ~MacTerminationSignals();
    MacTerminationSignals(const MacTerminationSignals&) = delete;
    MacTerminationSignals& operator=(const MacTerminationSignals&) = delete;

    // Replaces the handler; main thread only.
    void setHandler(std::function<void()> handler);

    struct Sources;

private:
    std::shared_ptr<std::function<void()>> handler_;
    std::unique_ptr<Sources> sources_;
};

}  // namespace nmt::platform::macos
