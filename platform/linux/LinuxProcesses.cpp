#include "platform/linux/LinuxProcesses.h"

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
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nmt::platform {
namespace {

constexpr qsizetype readSize = 64 * 1024;
// What the exit may still pick up from the pipe: enough for a full pipe, bounded so that a
// grandchild that keeps writing cannot hold the run open.
constexpr qsizetype restLimit = 16 * readSize;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

LaunchFailure failure(int error) {
    return {QString::fromStdString(std::generic_category().message(error))};
}

// NSTask's terminationStatus: the exit code after a normal exit, the signal number after a
// death by signal (a terminated child reports 15).
std::int32_t terminationStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status);
    }
    return status;
}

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

enum class ReadResult { data, empty, closed };

ReadResult readChunk(int fd, QByteArray& chunk) {
    chunk = QByteArray(readSize, Qt::Uninitialized);
    const ssize_t n = ::read(fd, chunk.data(), static_cast<size_t>(chunk.size()));
    if (n > 0) {
        chunk.truncate(n);
        return ReadResult::data;
    }
    chunk.clear();
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return ReadResult::empty;
    }
    return ReadResult::closed;
}

// Whatever the pipe holds now, without waiting for writers that are still alive.
QByteArray readRest(int fd) {
    QByteArray rest;
    QByteArray chunk;
    while (rest.size() < restLimit && readChunk(fd, chunk) == ReadResult::data) {
        rest += chunk;
    }
    return rest;
}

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

// The spawn attributes and file actions of one launch, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::vector<char*> pointers(std::vector<QByteArray>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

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

    const QByteArray executable = QFile::encodeName(command.executable);
    const QByteArray directory = QFile::encodeName(command.workingDirectory);
    std::vector<QByteArray> argv{executable};
    for (const auto& argument : command.arguments) {
        argv.push_back(argument.toLocal8Bit());
    }
    std::vector<QByteArray> envp;
    for (const auto& [name, value] : command.environment) {
        envp.push_back(name + '=' + value);
    }
    auto argvPointers = pointers(argv);
    auto envpPointers = pointers(envp);

    // The dup2 copies lose close-on-exec; every other descriptor of ours keeps it.
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&setup.actions, directory.constData());
    // Its own process group, so that the terminate request reaches everything it starts; default
    // signal handling and an empty mask whatever this process set up.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);

    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, executable.constData(), &setup.actions, &setup.attributes,
                                    argvPointers.data(), envpPointers.data());
    writeEnd.reset();
    if (error != 0) {
        return failure(error);
    }

    auto abandon = [pid](int error) -> LaunchResult {
        ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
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
    // Read as bytes: nothing is decoded, so nothing is lost on the way to a script.
    Environment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray variable(*entry);
        const qsizetype equals = variable.indexOf('=');
        if (equals > 0) {
            result.try_emplace(variable.left(equals), variable.mid(equals + 1));
        }
    }
    return result;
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
