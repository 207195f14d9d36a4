#include "platform/linux/LinuxProcesses.h"

#include "platform/posix/ChildSpawn.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

using posix::failure;
using posix::Fd;
using posix::readChunk;
using posix::readRest;
using posix::ReadResult;
using posix::spawnFailure;
using posix::terminationStatus;

// What the handle and its watcher thread share: the terminate request, whether the handle went
// while the child ran, and whether the child has been seen to exit.
struct Shared {
    Fd wake;
    std::atomic<bool> abandoned{false};
    std::atomic<bool> exited{false};
};

struct Watch {
    pid_t pid;
    Fd output;
    Fd exit;  // readable once the child has exited
    std::shared_ptr<Shared> shared;
    ChildCallbacks callbacks;
    std::chrono::milliseconds stopGrace;
    std::thread exitWaiter;  // where there is no pidfd: the thread that makes `exit` readable
};

void watch(Watch& w) {
    pollfd fds[] = {
        {w.output.get(), POLLIN, 0}, {w.exit.get(), POLLIN, 0}, {w.shared->wake.get(), POLLIN, 0}};
    bool terminateRequested = false;
    // Set once the handle has gone: when what is left of the child gets killed.
    bool killPending = false;
    std::chrono::steady_clock::time_point killAt{};
    QByteArray chunk;
    // The exit decides the end, not the end of the pipe: a grandchild may keep the pipe open.
    while (true) {
        int timeout = -1;
        if (killPending) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                killAt - std::chrono::steady_clock::now());
            timeout = int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        const int ready = ::poll(fds, 3, timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // the blocking wait below still ends the run
        }
        if (killPending && std::chrono::steady_clock::now() >= killAt) {
            ::kill(-w.pid, SIGKILL);
            killPending = false;
        }
        if (fds[2].revents & POLLIN) {
            std::uint64_t requests = 0;
            [[maybe_unused]] auto n = ::read(fds[2].fd, &requests, sizeof requests);
            // Until it is reaped the child holds the group's id, so this reaches no stranger.
            ::kill(-w.pid, SIGTERM);
            terminateRequested = true;
            if (w.shared->abandoned && !killPending) {
                killPending = true;
                killAt = std::chrono::steady_clock::now() + w.stopGrace;
            }
        }
        if (fds[0].revents) {
            switch (readChunk(fds[0].fd, chunk)) {
                case ReadResult::data:
                    w.callbacks.onOutput(std::move(chunk));
                    break;
                case ReadResult::empty:
                    break;
                case ReadResult::closed:
                    fds[0].fd = -1;  // poll skips it from now on
                    break;
            }
        }
        if (fds[1].revents) {
            break;
        }
    }
    if (terminateRequested || w.shared->abandoned) {
        // A cancelled diagnostic leaves nothing behind, not even what ignored the request; nor
        // does one whose handle went, whatever ended the loop.
        ::kill(-w.pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (w.exitWaiter.joinable()) {
        w.exitWaiter.join();  // it has seen the exit, or found the child reaped
    }
    QByteArray rest = readRest(w.output.get());
    w.output.reset();
    w.exit.reset();
    w.shared->exited = true;
    w.callbacks.onExit(terminationStatus(status), std::move(rest));
}

// Where there is no pidfd: waits for the child's exit without reaping it, so that its process
// group stays ours to signal, and then makes `exit` readable.
void waitForExit(pid_t pid, int exit) {
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(exit, &one, sizeof one);
}

class LinuxChild final : public ChildProcess {
public:
    LinuxChild(std::shared_ptr<Shared> shared, std::thread thread)
        : shared_(std::move(shared)), thread_(std::move(thread)) {}

    // A child still running is asked to terminate and, after the grace, killed with all it
    // started; the watcher is always joined, so its callbacks never outlive the handle.
    ~LinuxChild() override {
        if (!shared_->exited) {
            shared_->abandoned = true;
            terminate();
        }
        thread_.join();
    }

    void terminate() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(shared_->wake.get(), &one, sizeof one);
    }

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace

LaunchResult LinuxProcesses::launch(const ChildCommand& command, ChildCallbacks callbacks) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return failure(errno);
    }
    Fd readEnd(pipeEnds[0]);
    Fd writeEnd(pipeEnds[1]);
    Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) {
        return failure(errno);
    }

    pid_t pid = 0;
    const int error = posix::spawnInOwnGroup(command, writeEnd.get(), 0, pid);
    writeEnd.reset();
    if (error != 0) {
        return spawnFailure(command.executable, error);
    }

    auto abandon = [pid](int error) -> LaunchResult {
        posix::killAndReap(pid);
        return failure(error);
    };
    Fd exit;
    std::thread exitWaiter;
    if (options_.exitWatch == ExitWatch::pidfdWhereAvailable) {
        exit.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));  // close-on-exec
        if (!exit && errno != ENOSYS && errno != EPERM) {
            return abandon(errno);
        }
    }
    if (!exit) {
        exit.reset(::eventfd(0, EFD_CLOEXEC));
        if (!exit) {
            return abandon(errno);
        }
        try {
            exitWaiter = std::thread(waitForExit, pid, exit.get());
        } catch (const std::system_error& e) {
            return abandon(e.code().value());
        }
    }
    if (::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK) != 0) {
        const int error = errno;
        if (exitWaiter.joinable()) {
            ::kill(-pid, SIGKILL);
            exitWaiter.join();
        }
        return abandon(error);
    }

    auto shared = std::make_shared<Shared>();
    shared->wake = std::move(wake);
    // Shared with the watcher, so that a watcher that cannot start leaves the exit waiter here to
    // be joined.
    auto w = std::make_shared<Watch>(Watch{pid, std::move(readEnd), std::move(exit), shared,
                                           std::move(callbacks), options_.stopGrace,
                                           std::move(exitWaiter)});
    try {
        std::thread thread([w] { watch(*w); });
        return std::make_unique<LinuxChild>(std::move(shared), std::move(thread));
    } catch (const std::system_error& e) {
        if (w->exitWaiter.joinable()) {
            ::kill(-pid, SIGKILL);
            w->exitWaiter.join();
        }
        return abandon(e.code().value());
    }
}

Environment LinuxProcesses::environment() {
    return posix::processEnvironment();
}

QString LinuxProcesses::homeDirectory() {
    return QDir::homePath();
}

QString LinuxProcesses::userName() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16 * 1024);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {};
    }
    return QFile::decodeName(found->pw_name);
}

}  // namespace nmt::platform
