// Files written for the user alone: a name planted by someone else (a link, a FIFO, a hard link,
// another user's folder) never makes the writer write, truncate or chmod anything else, and
// never holds it.

#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void writeFile(const QString& path, const QByteArray& text, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST(PrivateFile, WritesOnlyIntoAFileOfTheUsersOwn) {
    struct Case {
        const char* name;
        // Plants something in `root` (the folder "log" is where the file "debug.log" goes);
        // false when the machine cannot stage it.
        std::function<bool(const QDir& root)> plant;
        const char* refusal;  // empty: written
    };
    const auto link = [](const QString& target, const QString& name) {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(name).constData()) == 0;
    };
    const Case cases[] = {
        {"a folder that does not exist yet", [](const QDir&) { return true; }, ""},
        {"an earlier file readable by others",
         [](const QDir& root) {
             root.mkdir("log");
             writeFile(root.filePath("log/debug.log"), "earlier\n", 0644);
             return true;
         },
         ""},
        {"the file a link to another file",
         [&](const QDir& root) {
             root.mkdir("log");
             return link(root.filePath("victim"), root.filePath("log/debug.log"));
         },
         "debug.log is a symbolic link"},
        {"the file a dangling link",
         [&](const QDir& root) {
             root.mkdir("log");
             return link(root.filePath("nowhere"), root.filePath("log/debug.log"));
         },
         "debug.log is a symbolic link"},
        {"the folder a link to another folder",
         [&](const QDir& root) {
             root.mkdir("elsewhere");
             return link(root.filePath("elsewhere"), root.filePath("log"));
         },
         "log is a symbolic link"},
        {"the file a hard link to another file",
         [](const QDir& root) {
             root.mkdir("log");
             return ::link(QFile::encodeName(root.filePath("victim")).constData(),
                           QFile::encodeName(root.filePath("log/debug.log")).constData()) == 0;
         },
         "has other names"},
        {"the file a FIFO",
         [](const QDir& root) {
             root.mkdir("log");
             return ::mkfifo(QFile::encodeName(root.filePath("log/debug.log")).constData(), 0600) ==
                    0;
         },
         ""},  // checked below: refused, whatever the words
        {"the folder another user's",
         [](const QDir& root) {
             root.mkdir("log");
             return ::chown(QFile::encodeName(root.filePath("log")).constData(), 65534, 65534) == 0;
         },
         "log belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDir root(dir.path());
        writeFile(root.filePath("victim"), "keep me\n", 0644);
        if (!c.plant(root)) {
            // Only root can give a folder to another user.
            EXPECT_NE(::geteuid(), 0u) << "could not stage the case";
            continue;
        }
        const mode_t elsewhereBefore = modeOf(root.filePath("elsewhere"));
        const QString path = root.filePath("log/debug.log");
        PrivateFile opened =
            openPrivateFile(path, PrivateFileMode::startEmpty, FolderAccess::makePrivate);
        const bool fifo = QString(c.name).contains("FIFO");
        if (*c.refusal == '\0' && !fifo) {
            ASSERT_TRUE(opened.file) << opened.problem.toStdString();
            opened.file->write("fresh\n");
            opened.file.reset();
            EXPECT_EQ(contents(path), "fresh\n");
            EXPECT_EQ(modeOf(path), 0600u);
            EXPECT_EQ(modeOf(root.filePath("log")) & 077, 0u);
        } else {
            EXPECT_FALSE(opened.file);
            EXPECT_TRUE(fifo || opened.problem.contains(c.refusal)) << opened.problem.toStdString();
        }
        // Nothing else was written, emptied or made private.
        EXPECT_EQ(contents(root.filePath("victim")), "keep me\n");
        EXPECT_EQ(modeOf(root.filePath("victim")), 0644u);
        EXPECT_FALSE(QFile::exists(root.filePath("elsewhere/debug.log")));
        EXPECT_FALSE(QFile::exists(root.filePath("nowhere")));
        EXPECT_EQ(modeOf(root.filePath("elsewhere")), elsewhereBefore);
    }
}

// Kept contents: each write lands at the end, also after someone else shortened the file. The
// folder of a document the user chose stays as the user keeps it.
TEST(PrivateFile, KeepsContentsAndAppends) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.filePath("events.log");
    writeFile(path, "one\n", 0600);
    PrivateFile opened = openPrivateFile(path, PrivateFileMode::keepContents);
    ASSERT_TRUE(opened.file) << opened.problem.toStdString();
    opened.file->write("two\n");
    EXPECT_EQ(contents(path), "one\ntwo\n");
    QFile(path).resize(0);
    opened.file->write("three\n");
    opened.file.reset();
    EXPECT_EQ(contents(path), "three\n");
    EXPECT_EQ(modeOf(dir.path()), 0755u);
}

}  // namespace
}  // namespace nmt::platform
