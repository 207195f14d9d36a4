#pragma once

// What the Linux and macOS process adapters share: POSIX descriptors, starting a child in a process
// group of its own with its output on one pipe, its termination status as NSTask reports it, the
// reads of that pipe, and the process's own environment as bytes. How the exit is waited for is
// each platform's own.

#include "platform/Processes.h"

#include <QByteArray>

#include <cstdint>
#include <utility>

#include <sys/types.h>

namespace nmt::platform::posix {

inline constexpr qsizetype readSize = 64 * 1024;
// What the exit may still pick up from the pipe: enough for a full pipe, bounded so that a
// grandchild that keeps writing cannot hold the run open.
inline constexpr qsizetype restLimit = 16 * readSize;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1);

private:
    int fd_;
};

LaunchFailure failure(int error);
// A child that could not be started, in words that name its program.
LaunchFailure spawnFailure(const QString& executable, int error);

// The exit code after a normal exit, the signal number after a death by signal (a terminated
// child reports 15).
std::int32_t terminationStatus(int waitStatus);

enum class ReadResult { data, empty, closed };
ReadResult readChunk(int fd, QByteArray& chunk);
// Whatever the pipe holds now, without waiting for writers that are still alive.
QByteArray readRest(int fd);

// Starts the command with standard input from /dev/null and standard output and error on
// `outputFd`, in its own process group (so that the terminate request reaches everything it
// starts), with default signal handling and an empty mask whatever this process set up.
// `extraFlags` are further posix_spawn flags. Returns 0 and sets `pid`, or returns the error.
int spawnInOwnGroup(const ChildCommand& command, int outputFd, short extraFlags, pid_t& pid);

// For a launch given up after the spawn: kills the group and reaps the child.
void killAndReap(pid_t pid);

// Read as bytes: nothing is decoded, so nothing is lost on the way to a script.
Environment processEnvironment();

}  // namespace nmt::platform::posix
