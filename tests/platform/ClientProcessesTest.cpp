#include "platform/linux/x11/ClientProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace nmt::platform::x11 {
namespace {

TEST(ClientProcesses, ProgramMatching) {
    struct Case {
        const char* name;
        ProcessEntry process;
        bool matches;
    };
    const Case cases[] = {
        {"executable link", {1, "/usr/bin/xfreerdp", "xfreerdp", 0}, true},
        {"link wins over the command line", {1, "/usr/bin/python3", "xfreerdp", 0}, false},
        {"replaced since start", {1, "/usr/bin/xfreerdp (deleted)", "", 0}, true},
        {"a longer name", {1, "/usr/bin/xfreerdp-helper", "", 0}, false},
        {"a shorter name", {1, "/usr/bin/freerdp", "", 0}, false},
        {"case differs", {1, "/usr/bin/XFreeRDP", "", 0}, false},
        {"unreadable link: command line", {1, "", "/usr/bin/xfreerdp", 0}, true},
        {"unreadable link, bare command", {1, "", "xfreerdp", 0}, true},
        {"nothing readable (zombie)", {1, "", "", 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runsProgram(c.process, "xfreerdp"), c.matches) << c.name;
    }
    EXPECT_FALSE(runsProgram({1, "/usr/bin/x", "x", 0}, ""));
}

// A /proc made of plain files: exe links, command lines with their NUL separators, status.
class FakeProc {
public:
    void add(const QString& name, const QString& exe, const QByteArray& cmdline, int uid) {
        QDir(dir.path()).mkpath(name);
        const QString base = dir.path() + "/" + name;
        if (!exe.isEmpty()) {
            QFile::link(exe, base + "/exe");
        }
        write(base + "/cmdline", cmdline);
        if (uid >= 0) {
            write(base + "/status",
                  "Name:\tx\nUid:\t" + QByteArray::number(uid) + "\t0\t0\t0\nGid:\t0\n");
        }
    }
    QString root() const { return dir.path(); }

private:
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST(ClientProcesses, ProcessesOfTheUserInPidOrder) {
    FakeProc proc;
    proc.add("900", "/usr/bin/xfreerdp", QByteArray("xfreerdp\0/v:a\0", 14), 1000);
    proc.add("77", "/usr/bin/xfreerdp", QByteArray("xfreerdp\0", 9), 1000);
    proc.add("1234", "/usr/bin/xfreerdp", QByteArray("xfreerdp\0", 9), 0);  // someone else's
    proc.add("88", "", QByteArray("/usr/bin/xfreerdp\0/v:b\0", 23), 1000);  // link unreadable
    proc.add("99", "/usr/bin/bash", QByteArray("xfreerdp\0", 9), 1000);     // calls itself that
    proc.add("66", "/usr/bin/xfreerdp", QByteArray(), -1);                  // no status
    proc.add("self", "/usr/bin/xfreerdp", QByteArray(), 1000);              // not a pid
    proc.add("0123", "/usr/bin/xfreerdp", QByteArray(), 1000);              // not a pid either

    EXPECT_EQ(processesRunning("xfreerdp", 1000, proc.root()),
              (std::vector<std::int32_t>{77, 88, 900}));
    EXPECT_EQ(processesRunning("remmina", 1000, proc.root()), std::vector<std::int32_t>{});
    EXPECT_EQ(processesRunning("xfreerdp", 1000, proc.root() + "/missing"),
              std::vector<std::int32_t>{});

    const auto all = listProcesses(proc.root());
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front().pid, 66);
    EXPECT_EQ(all.front().uid, std::nullopt);
    EXPECT_EQ(all.back().argv0, "xfreerdp");

    EXPECT_TRUE(processExists(900, 1000, proc.root()));
    EXPECT_FALSE(processExists(1234, 1000, proc.root()));
    EXPECT_FALSE(processExists(5, 1000, proc.root()));
    EXPECT_FALSE(processExists(0, 1000, proc.root()));
}

TEST(ClientProcesses, FindsItselfInTheRealProc) {
    const QString self = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName();
    const auto pids = processesRunning(self, ::getuid());
    EXPECT_NE(std::find(pids.begin(), pids.end(), std::int32_t(::getpid())), pids.end());
}

}  // namespace
}  // namespace nmt::platform::x11
