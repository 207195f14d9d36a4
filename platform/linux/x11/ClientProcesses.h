#pragma once

// Running instances of a program, from /proc: the Linux stand-in for looking applications up by
// bundle identifier. A process runs a program when the file its executable link names has the
// program's name; a process whose link cannot be read (it belongs to someone else, or is going
// away) is judged by the first word of its command line.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace nmt::platform::x11 {

struct ProcessEntry {
    std::int32_t pid = 0;
    QString executable;                // the target of /proc/<pid>/exe; empty when unreadable
    QString argv0;                     // the first word of /proc/<pid>/cmdline
    std::optional<std::uint32_t> uid;  // the real user id from /proc/<pid>/status
};

bool runsProgram(const ProcessEntry& process, const QString& program);
// The first of `programs` the process runs; empty for none.
QString programRun(const ProcessEntry& process, const QStringList& programs);

struct ProgramProcess {
    std::int32_t pid = 0;
    QString program;  // which of the programs asked for
    bool operator==(const ProgramProcess&) const = default;
};

// Every process directory under `procRoot`, in ascending pid order.
std::vector<ProcessEntry> listProcesses(const QString& procRoot);

// The pids of the processes of user `uid` that run `program`, ascending.
std::vector<std::int32_t> processesRunning(const QString& program, std::uint32_t uid,
                                           const QString& procRoot = QStringLiteral("/proc"));
// The processes of user `uid` that run one of `programs`, in ascending pid order.
std::vector<ProgramProcess> processesRunningAny(const QStringList& programs, std::uint32_t uid,
                                                const QString& procRoot = QStringLiteral("/proc"));

// The process `pid` as /proc shows it; absent when it is not there.
std::optional<ProcessEntry> processEntry(std::int32_t pid,
                                         const QString& procRoot = QStringLiteral("/proc"));

// The first of `programs` that `pid`, a process of user `uid`, runs; empty for none. Its user is
// read only when it runs one of them.
QString programRunBy(std::int32_t pid, const QStringList& programs, std::uint32_t uid,
                     const QString& procRoot = QStringLiteral("/proc"));

// Whether /proc lists `pid` as a process of user `uid`.
bool processExists(std::int32_t pid, std::uint32_t uid,
                   const QString& procRoot = QStringLiteral("/proc"));

}  // namespace nmt::platform::x11
