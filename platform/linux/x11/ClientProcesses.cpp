#include "platform/linux/x11/ClientProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace nmt::platform::x11 {
namespace {

QString baseName(QString path) {
    // The kernel marks an executable replaced or removed since the start.
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted)) {
        path.chop(deleted.size());
    }
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

std::optional<std::uint32_t> realUid(const QString& statusPath) {
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // "Uid:\t<real>\t<effective>\t<saved>\t<fs>"
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            const auto fields = line.mid(4).simplified().split(' ');
            bool ok = false;
            const auto uid = fields.value(0).toUInt(&ok);
            return ok ? std::optional<std::uint32_t>(uid) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> pidOfName(const QString& name) {
    bool ok = false;
    const int pid = name.toInt(&ok);
    if (!ok || pid <= 0 || QString::number(pid) != name) {
        return std::nullopt;
    }
    return pid;
}

// The user id is read last and only when asked for: most processes fail the name test first.
ProcessEntry readEntry(const QString& directory, std::int32_t pid, bool withUid = true) {
    ProcessEntry entry;
    entry.pid = pid;
    entry.executable = QFile::symLinkTarget(directory + QStringLiteral("/exe"));
    QFile cmdline(directory + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray words = cmdline.read(4096);
        entry.argv0 = QString::fromLocal8Bit(words.left(words.indexOf('\0')));
    }
    if (withUid) {
        entry.uid = realUid(directory + QStringLiteral("/status"));
    }
    return entry;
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

std::vector<ProcessEntry> listProcesses(const QString& procRoot) {
    std::vector<ProcessEntry> entries;
    const QDir root(procRoot);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (const auto pid = pidOfName(name)) {
            entries.push_back(readEntry(root.filePath(name), *pid));
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return entries;
}

std::vector<std::int32_t> processesRunning(const QString& program, std::uint32_t uid,
                                           const QString& procRoot) {
    std::vector<std::int32_t> pids;
    const QDir root(procRoot);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto pid = pidOfName(name);
        if (!pid) {
            continue;
        }
        const QString directory = root.filePath(name);
        if (runsProgram(readEntry(directory, *pid, false), program) &&
            realUid(directory + QStringLiteral("/status")) == uid) {
            pids.push_back(*pid);
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::optional<ProcessEntry> processEntry(std::int32_t pid, const QString& procRoot) {
    const QString directory = procRoot + QLatin1Char('/') + QString::number(pid);
    if (pid <= 0 || !QFileInfo(directory).isDir()) {
        return std::nullopt;
    }
    return readEntry(directory, pid);
}

bool processExists(std::int32_t pid, std::uint32_t uid, const QString& procRoot) {
    if (pid <= 0) {
        return false;
    }
    return realUid(procRoot + QLatin1Char('/') + QString::number(pid) +
                   QStringLiteral("/status")) == uid;
}

}  // namespace nmt::platform::x11
