#include "platform/linux/x11/ClientProcesses.h"

#include <QFile>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace nmt::platform::x11 {
namespace {

// Plain system calls: a detection pass looks through every process more than once, and Qt's file
// classes cost several times as much per entry.

QString baseName(QString path) {
    // The kernel marks an executable replaced or removed since the start.
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted)) {
        path.chop(deleted.size());
    }
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QByteArray readSmallFile(int directory, const QByteArray& path, std::size_t limit = 4096) {
    const int fd = ::openat(directory, path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    QByteArray bytes(qsizetype(limit), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (n <= 0) {
            break;
        }
        filled += n;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

QString linkTarget(int directory, const QByteArray& path) {
    char target[4096];
    const ssize_t n = ::readlinkat(directory, path.constData(), target, sizeof target);
    return n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QString();
}

std::optional<std::uint32_t> realUid(int directory, const QByteArray& pid) {
    // "Uid:\t<real>\t<effective>\t<saved>\t<fs>"
    for (const QByteArray& line : readSmallFile(directory, pid + "/status", 8192).split('\n')) {
        if (line.startsWith("Uid:")) {
            const auto fields = line.mid(4).simplified().split(' ');
            bool ok = false;
            const auto uid = fields.value(0).toUInt(&ok);
            return ok ? std::optional<std::uint32_t>(uid) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> pidOfName(const char* name) {
    if (*name < '1' || *name > '9') {
        return std::nullopt;
    }
    std::int64_t pid = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9' || pid > 0x7FFFFFFF) {
            return std::nullopt;
        }
        pid = pid * 10 + (*p - '0');
    }
    return pid <= 0x7FFFFFFF ? std::optional<std::int32_t>(std::int32_t(pid)) : std::nullopt;
}

// The user id is read last and only when asked for: most processes fail the name test first.
ProcessEntry readEntry(int directory, std::int32_t pid, bool withUid) {
    const QByteArray name = QByteArray::number(pid);
    ProcessEntry entry;
    entry.pid = pid;
    entry.executable = linkTarget(directory, name + "/exe");
    if (entry.executable.isEmpty()) {
        const QByteArray words = readSmallFile(directory, name + "/cmdline");
        entry.argv0 = QFile::decodeName(words.left(words.indexOf('\0')));
    }
    if (withUid) {
        entry.uid = realUid(directory, name);
    }
    return entry;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// Calls `visit(directoryFd, pid)` for every process directory under `procRoot`.
template <typename Visit>
void forEachProcess(const QString& procRoot, Visit visit) {
    std::unique_ptr<DIR, DirCloser> root(::opendir(QFile::encodeName(procRoot).constData()));
    if (!root) {
        return;
    }
    const int fd = ::dirfd(root.get());
    while (const dirent* entry = ::readdir(root.get())) {
        if (const auto pid = pidOfName(entry->d_name)) {
            visit(fd, *pid);
        }
    }
}

template <typename Visit>
void withProcRoot(const QString& procRoot, Visit visit) {
    const int fd =
        ::open(QFile::encodeName(procRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        visit(fd);
        ::close(fd);
    }
}

}  // namespace

bool runsProgram(const ProcessEntry& process, const QString& program) {
    if (program.isEmpty()) {
        return false;
    }
    if (!process.executable.isEmpty()) {
        return baseName(process.executable) == program;
    }
    return !process.argv0.isEmpty() && baseName(process.argv0) == program;
}

QString programRun(const ProcessEntry& process, const QStringList& programs) {
    for (const QString& program : programs) {
        if (runsProgram(process, program)) {
            return program;
        }
    }
    return {};
}

std::vector<ProcessEntry> listProcesses(const QString& procRoot) {
    std::vector<ProcessEntry> entries;
    forEachProcess(procRoot, [&](int fd, std::int32_t pid) {
        entries.push_back(readEntry(fd, pid, true));
        // The whole command line's first word, also when the link could be read.
        if (!entries.back().executable.isEmpty()) {
            const QByteArray words = readSmallFile(fd, QByteArray::number(pid) + "/cmdline");
            entries.back().argv0 = QFile::decodeName(words.left(words.indexOf('\0')));
        }
    });
    std::sort(entries.begin(), entries.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return entries;
}

std::vector<std::int32_t> processesRunning(const QString& program, std::uint32_t uid,
                                           const QString& procRoot) {
    std::vector<std::int32_t> pids;
    for (const auto& process : processesRunningAny({program}, uid, procRoot)) {
        pids.push_back(process.pid);
    }
    return pids;
}

std::vector<ProgramProcess> processesRunningAny(const QStringList& programs, std::uint32_t uid,
                                                const QString& procRoot) {
    std::vector<ProgramProcess> found;
    forEachProcess(procRoot, [&](int fd, std::int32_t pid) {
        QString program = programRun(readEntry(fd, pid, false), programs);
        if (!program.isEmpty() && realUid(fd, QByteArray::number(pid)) == uid) {
            found.push_back({pid, std::move(program)});
        }
    });
    std::sort(found.begin(), found.end(),
              [](const ProgramProcess& a, const ProgramProcess& b) { return a.pid < b.pid; });
    return found;
}

std::optional<ProcessEntry> processEntry(std::int32_t pid, const QString& procRoot) {
    std::optional<ProcessEntry> entry;
    withProcRoot(procRoot, [&](int fd) {
        if (pid > 0 && ::faccessat(fd, QByteArray::number(pid).constData(), F_OK, 0) == 0) {
            entry = readEntry(fd, pid, true);
        }
    });
    return entry;
}

QString programRunBy(std::int32_t pid, const QStringList& programs, std::uint32_t uid,
                     const QString& procRoot) {
    QString program;
    withProcRoot(procRoot, [&](int fd) {
        if (pid > 0) {
            program = programRun(readEntry(fd, pid, false), programs);
        }
        if (!program.isEmpty() && realUid(fd, QByteArray::number(pid)) != uid) {
            program.clear();
        }
    });
    return program;
}

bool processExists(std::int32_t pid, std::uint32_t uid, const QString& procRoot) {
    bool exists = false;
    withProcRoot(procRoot,
                 [&](int fd) { exists = pid > 0 && realUid(fd, QByteArray::number(pid)) == uid; });
    return exists;
}

}  // namespace nmt::platform::x11
