#include "platform/macos/MacProcesses.h"

#include "platform/macos/CFValues.h"
#include "platform/macos/NSStrings.h"

#import <Foundation/Foundation.h>

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/event.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nmt::platform::macos {
namespace {

constexpr qsizetype readSize = 64 * 1024;
// What the exit may still pick up from the pipe: enough for a full pipe, bounded so that a
// grandchild that keeps writing cannot hold the run open.
constexpr qsizetype restLimit = 16 * readSize;
// The identifiers of the requests among the kqueue's user events: the terminate request, and the
// port's own going away, which cannot wait for a child that ignores it.
constexpr uintptr_t terminateEvent = 1;
constexpr uintptr_t killEvent = 2;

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

bool setFlag(int fd, int getCommand, int setCommand, int flag) {
    const int flags = ::fcntl(fd, getCommand);
    return flags >= 0 && ::fcntl(fd, setCommand, flags | flag) == 0;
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

QByteArray readRest(int fd) {
    QByteArray rest;
    QByteArray chunk;
    while (rest.size() < restLimit && readChunk(fd, chunk) == ReadResult::data) {
        rest += chunk;
    }
    return rest;
}

std::vector<char*> pointers(std::vector<QByteArray>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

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

void waitFor(pid_t pid, int& status) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// What a child's handle, its watcher and the port share: the kqueue (also the channel of the
// terminate request) and whether the watcher is done.
struct MacProcesses::Shared {
    Fd queue;
    std::atomic<bool> finished{false};

    void request(uintptr_t event) const {
        struct kevent trigger;
        EV_SET(&trigger, event, EVFILT_USER, 0, NOTE_TRIGGER, 0, nullptr);
        ::kevent(queue.get(), &trigger, 1, nullptr, 0, nullptr);
    }
};

namespace {

struct Watch {
    pid_t pid;
    Fd output;
    bool exitWatched;  // false: the child was gone before its exit could be watched
    std::shared_ptr<MacProcesses::Shared> shared;
    ChildCallbacks callbacks;
};

void watch(Watch w) {
    bool terminateRequested = false;
    bool outputOpen = true;
    bool exited = !w.exitWatched;
    QByteArray chunk;
    // The exit decides the end, not the end of the pipe: a grandchild may keep the pipe open.
    while (!exited) {
        struct kevent events[4];
        const int n = ::kevent(w.shared->queue.get(), nullptr, 0, events, 4, nullptr);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // the blocking wait below still ends the run
        }
        for (int i = 0; i < n; ++i) {
            const struct kevent& event = events[i];
            if (event.filter == EVFILT_USER) {
                // Until it is reaped the child holds the group's id, so this reaches no stranger.
                ::kill(-w.pid, event.ident == killEvent ? SIGKILL : SIGTERM);
                terminateRequested = true;
            } else if (event.filter == EVFILT_READ && outputOpen) {
                const ReadResult result = readChunk(w.output.get(), chunk);
                if (result == ReadResult::data) {
                    w.callbacks.onOutput(std::move(chunk));
                } else if (result == ReadResult::closed ||
                           (event.flags & EV_EOF && event.data == 0)) {
                    struct kevent remove;
                    EV_SET(&remove, static_cast<uintptr_t>(w.output.get()), EVFILT_READ, EV_DELETE,
                           0, 0, nullptr);
                    ::kevent(w.shared->queue.get(), &remove, 1, nullptr, 0, nullptr);
                    outputOpen = false;
                }
            } else if (event.filter == EVFILT_PROC) {
                exited = true;
            }
        }
    }
    if (terminateRequested) {
        // A cancelled diagnostic leaves nothing behind, not even what ignored the request.
        ::kill(-w.pid, SIGKILL);
    }
    int status = 0;
    waitFor(w.pid, status);
    QByteArray rest = readRest(w.output.get());
    w.output.reset();
    w.callbacks.onExit(terminationStatus(status), std::move(rest));
    w.shared->finished = true;
}

class MacChild final : public ChildProcess {
public:
    explicit MacChild(std::shared_ptr<MacProcesses::Shared> shared) : shared_(std::move(shared)) {}
    // The watcher belongs to the port, which joins it; the handle only asks.
    void terminate() override { shared_->request(terminateEvent); }

private:
    std::shared_ptr<MacProcesses::Shared> shared_;
};

}  // namespace

MacProcesses::~MacProcesses() {
    std::lock_guard lock(mutex_);
    for (auto& watcher : watchers_) {
        if (!watcher.shared->finished) {
            watcher.shared->request(killEvent);
        }
    }
    for (auto& watcher : watchers_) {
        watcher.thread.join();
    }
}

void MacProcesses::joinFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = watchers_.begin(); it != watchers_.end();) {
        if (it->shared->finished) {
            it->thread.join();
            it = watchers_.erase(it);
        } else {
            ++it;
        }
    }
}

LaunchResult MacProcesses::launch(const ChildCommand& command, ChildCallbacks callbacks) {
    joinFinished();

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return failure(errno);
    }
    Fd readEnd(pipeEnds[0]);
    Fd writeEnd(pipeEnds[1]);
    // No pipe2 here: close-on-exec right after, and the spawn below closes everything it does not
    // name anyway.
    if (!setFlag(readEnd.get(), F_GETFD, F_SETFD, FD_CLOEXEC) ||
        !setFlag(writeEnd.get(), F_GETFD, F_SETFD, FD_CLOEXEC)) {
        return failure(errno);
    }
    auto shared = std::make_shared<Shared>();
    shared->queue.reset(::kqueue());  // not inherited by children
    if (!shared->queue) {
        return failure(errno);
    }

    const QByteArray executable = QFile::encodeName(command.executable);
    const QByteArray directory = QFile::encodeName(command.workingDirectory);
    std::vector<QByteArray> argv{executable};
    for (const auto& argument : command.arguments) {
        argv.push_back(argument.toUtf8());
    }
    std::vector<QByteArray> envp;
    for (const auto& [name, value] : command.environment) {
        envp.push_back(name + '=' + value);
    }
    auto argvPointers = pointers(argv);
    auto envpPointers = pointers(envp);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&setup.actions, directory.constData());
    // Its own process group, so that the terminate request reaches everything it starts; default
    // signal handling and an empty mask whatever this process set up; and no descriptor of ours
    // but the three it is given, even one another thread opened a moment ago.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                    POSIX_SPAWN_SETSIGDEF |
                                                    POSIX_SPAWN_CLOEXEC_DEFAULT);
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
        waitFor(pid, status);
        return failure(error);
    };
    if (!setFlag(readEnd.get(), F_GETFL, F_SETFL, O_NONBLOCK)) {
        return abandon(errno);
    }

    // Registered with receipts, so that each change reports its own error.
    struct kevent changes[4];
    EV_SET(&changes[0], static_cast<uintptr_t>(pid), EVFILT_PROC, EV_ADD | EV_ONESHOT | EV_RECEIPT,
           NOTE_EXIT, 0, nullptr);
    EV_SET(&changes[1], static_cast<uintptr_t>(readEnd.get()), EVFILT_READ, EV_ADD | EV_RECEIPT, 0,
           0, nullptr);
    EV_SET(&changes[2], terminateEvent, EVFILT_USER, EV_ADD | EV_CLEAR | EV_RECEIPT, 0, 0, nullptr);
    EV_SET(&changes[3], killEvent, EVFILT_USER, EV_ADD | EV_CLEAR | EV_RECEIPT, 0, 0, nullptr);
    struct kevent receipts[4];
    const int n = ::kevent(shared->queue.get(), changes, 4, receipts, 4, nullptr);
    if (n != 4) {
        return abandon(n < 0 ? errno : EIO);
    }
    bool exitWatched = true;
    for (const auto& receipt : receipts) {
        if (!(receipt.flags & EV_ERROR) || receipt.data == 0) {
            continue;
        }
        if (receipt.filter == EVFILT_PROC && receipt.data == ESRCH) {
            exitWatched = false;  // it has exited already: the watcher reaps it at once
            continue;
        }
        return abandon(static_cast<int>(receipt.data));
    }

    try {
        std::thread thread(
            watch, Watch{pid, std::move(readEnd), exitWatched, shared, std::move(callbacks)});
        std::lock_guard lock(mutex_);
        watchers_.push_back({shared, std::move(thread)});
    } catch (const std::system_error& e) {
        return abandon(e.code().value());
    }
    return std::make_unique<MacChild>(std::move(shared));
}

Environment MacProcesses::environment() {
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

QString MacProcesses::homeDirectory() {
    @autoreleasepool {
        return fromNSString(NSHomeDirectory());
    }
}

QString MacProcesses::userName() {
    @autoreleasepool {
        return fromNSString(NSUserName());
    }
}

}  // namespace nmt::platform::macos
