#pragma once

// Child processes on Linux: each child starts in its own process group with standard output and
// standard error on one pipe, and one thread per child watches the pipe, the child's exit and the
// terminate request. The exit is watched through a pidfd; where the kernel has none to give (too
// old, or a container's filter refuses it) a second thread per child waits for the exit instead.

#include "platform/Processes.h"

#include <chrono>

namespace nmt::platform {

class LinuxProcesses final : public ProcessesPort {
public:
    enum class ExitWatch { pidfdWhereAvailable, waitingThread };
    struct Options {
        // How long a child whose handle goes while it runs has to end after the terminate request
        // before everything left of it is killed.
        std::chrono::milliseconds stopGrace{2000};
        ExitWatch exitWatch = ExitWatch::pidfdWhereAvailable;
    };

    LinuxProcesses() : LinuxProcesses(Options{}) {}
    explicit LinuxProcesses(Options options) : options_(options) {}

    LaunchResult launch(const ChildCommand& command, ChildCallbacks callbacks) override;
    Environment environment() override;
    QString homeDirectory() override;
    QString userName() override;

private:
    const Options options_;
};

}  // namespace nmt::platform
