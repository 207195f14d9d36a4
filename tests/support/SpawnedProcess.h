#pragma once

// A child started with posix_spawn (Qt's QProcess starts children with vfork semantics, which
// leaves ThreadSanitizer's view of this process broken), stopped and reaped when the handle goes.

#include <QByteArray>
#include <QList>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nmt::testing {

class SpawnedProcess {
public:
    SpawnedProcess() = default;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    ~SpawnedProcess() { stop(); }

    // `keepFd` stays open in the child under the same number; `extraEnvironment` ("NAME=value")
    // comes on top of this process's environment. Standard output goes to `outputFd`, or with
    // standard error to /dev/null. With `ownGroup` the child leads a process group of its own,
    // and stopping it stops everything it started there (a bus's activated services).
    bool start(const QList<QByteArray>& argv, int keepFd = -1,
               const QList<QByteArray>& extraEnvironment = {}, int outputFd = -1,
               bool ownGroup = false) {
        std::vector<char*> env;
        for (const auto& entry : extraEnvironment) {
            env.push_back(const_cast<char*>(entry.constData()));
        }
        for (char** e = environ; *e; ++e) {
            env.push_back(*e);
        }
        env.push_back(nullptr);
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.constData()));
        }
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (outputFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (keepFd >= 0) {
            // dup2 onto itself clears close-on-exec.
            posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        const int spawned =
            posix_spawnp(&pid_, args.front(), &actions, &attributes, args.data(), env.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        group_ = ownGroup;
        if (spawned != 0) {
            pid_ = -1;
        }
        return pid_ > 0;
    }

    void stop() {
        if (pid_ > 0) {
            kill(group_ ? -pid_ : pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    // Waits for the child to end by itself; its exit status, or -1 when it did not exit.
    int wait() {
        int status = 0;
        const bool exited = pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status);
        pid_ = -1;
        return exited ? WEXITSTATUS(status) : -1;
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool group_ = false;
};

// Reads one line from `fd`, waiting at most `milliseconds` for each byte.
inline QByteArray readLine(int fd, int milliseconds = 30000) {
    QByteArray line;
    pollfd ready{fd, POLLIN, 0};
    char c = 0;
    while (!line.endsWith('\n') && poll(&ready, 1, milliseconds) == 1 && read(fd, &c, 1) == 1) {
        line.append(c);
    }
    return line.trimmed();
}

}  // namespace nmt::testing
