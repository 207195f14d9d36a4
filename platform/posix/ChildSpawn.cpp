#include "platform/posix/ChildSpawn.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nmt::platform::posix {
namespace {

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

void Fd::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

LaunchFailure failure(int error) {
    return {QString::fromStdString(std::generic_category().message(error))};
}

LaunchFailure spawnFailure(const QString& executable, int error) {
    return {QStringLiteral("Cannot start %1: %2").arg(executable, failure(error).description)};
}

std::int32_t terminationStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return WTERMSIG(waitStatus);
    }
    return waitStatus;
}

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

int spawnInOwnGroup(const ChildCommand& command, int outputFd, short extraFlags, pid_t& pid) {
    const QByteArray executable = QFile::encodeName(command.executable);
    const QByteArray directory = QFile::encodeName(command.workingDirectory);
    std::vector<QByteArray> argv{executable};
    for (const auto& argument : command.arguments) {
        argv.push_back(QFile::encodeName(argument));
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
    posix_spawn_file_actions_adddup2(&setup.actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, outputFd, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&setup.actions, directory.constData());
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(&setup.attributes,
                             static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                POSIX_SPAWN_SETSIGDEF | extraFlags));
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    return ::posix_spawn(&pid, executable.constData(), &setup.actions, &setup.attributes,
                         argvPointers.data(), envpPointers.data());
}

void killAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

Environment processEnvironment() {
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

}  // namespace nmt::platform::posix
