#include "platform/macos/MacProcesses.h"

#include "platform/macos/CFValues.h"
#include "platform/macos/NSStrings.h"
#include "platform/posix/ChildSpawn.h"

#import <Foundation/Foundation.h>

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

namespace nmt::platform::macos {
namespace {

using posix::failure;
using posix::spawnFailure;
using posix::Fd;
using posix::ReadResult;
using posix::readChunk;
using posix::readRest;
using posix::terminationStatus;

// The identifiers of the requests among the kqueue's user events: the terminate request, and the
// port's own going away, which cannot wait for a child that ignores it.
constexpr uintptr_t terminateEvent = 1;
constexpr uintptr_t killEvent = 2;

bool setFlag(int fd, int getCommand, int setCommand, int flag) {
    const int flags = ::fcntl(fd, getCommand);
    return flags >= 0 && ::fcntl(fd, setCommand, flags | flag) == 0;
}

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

    // No descriptor of ours but the three it is given, even one another thread opened a moment
    // ago.
    pid_t pid = 0;
    const int error =
        posix::spawnInOwnGroup(command, writeEnd.get(), POSIX_SPAWN_CLOEXEC_DEFAULT, pid);
    writeEnd.reset();
    if (error != 0) {
        return spawnFailure(command.executable, error);
    }

    auto abandon = [pid](int error) -> LaunchResult {
        posix::killAndReap(pid);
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
    return posix::processEnvironment();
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
