#pragma once

// Child processes on macOS: each child starts in its own process group with standard output and
// standard error on one pipe, and one watcher thread per child waits on a kqueue for the pipe, the
// child's exit and the terminate request. The port owns the watcher threads and joins each one:
// a finished one at the next launch, the rest when the port goes, after asking their children to
// end.

#include "platform/Processes.h"

#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace nmt::platform::macos {

class MacProcesses final : public ProcessesPort {
public:
    MacProcesses() = default;
    ~MacProcesses() override;
    MacProcesses(const MacProcesses&) = delete;
    MacProcesses& operator=(const MacProcesses&) = delete;

    LaunchResult launch(const ChildCommand& command, ChildCallbacks callbacks) override;
    Environment environment() override;
    QString homeDirectory() override;
    QString userName() override;

    struct Shared;

private:
    struct Watcher {
        std::shared_ptr<Shared> shared;
        std::thread thread;
    };
    void joinFinished();

    std::mutex mutex_;
    std::list<Watcher> watchers_;
};

}  // namespace nmt::platform::macos
