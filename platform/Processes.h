#pragma once

// Processes: child processes with one output pipe, the user's environment and home folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <variant>

namespace nmt::platform {

// Names and values as the operating system holds them: bytes, passed on unchanged whatever their
// encoding.
using Environment = std::map<QByteArray, QByteArray>;

struct ChildCommand {
    QString executable;
    QStringList arguments;  // after the executable's own name
    QString workingDirectory;
    Environment environment;  // the child's whole environment
};

// Called on one platform thread per child, in order: onOutput with each chunk as the pipe
// delivers it (standard output and standard error share the pipe), then onExit once with the
// termination status and whatever was still in the pipe. The status is the exit code for a
// normal exit and the signal number for a death by signal.
struct ChildCallbacks {
    std::function<void(QByteArray chunk)> onOutput;
    std::function<void(std::int32_t status, QByteArray rest)> onExit;
};

// A running child. Destroying the handle while the child runs sends the terminate request, kills
// what is left of the child after a short grace, and waits until the callbacks are done: none runs
// once the handle is gone. Destroy it where the callbacks do not run.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // The terminate request, sent to the child and everything it started. Any thread; harmless
    // once the child has exited.
    virtual void terminate() = 0;
};

struct LaunchFailure {
    QString description;
};

using LaunchResult = std::variant<std::unique_ptr<ChildProcess>, LaunchFailure>;

class ProcessesPort {
public:
    virtual ~ProcessesPort() = default;
    // After a failure no callback runs.
    virtual LaunchResult launch(const ChildCommand& command, ChildCallbacks callbacks) = 0;
    // This application's own environment.
    virtual Environment environment() = 0;
    virtual QString homeDirectory() = 0;
    virtual QString userName() = 0;
};

}  // namespace nmt::platform
