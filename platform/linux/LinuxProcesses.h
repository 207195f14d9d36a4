#pragma once

// Child processes on Linux: each child starts in its own process group with standard output and
// standard error on one pipe, and one thread per child watches the pipe, the child's exit and the
// terminate request.

#include "platform/Processes.h"

namespace nmt::platform {

class LinuxProcesses final : public ProcessesPort {
public:
    LaunchResult launch(const ChildCommand& command, ChildCallbacks callbacks) override;
    Environment environment() override;
    QString homeDirectory() override;
    QString userName() override;
};

}  // namespace nmt::platform
