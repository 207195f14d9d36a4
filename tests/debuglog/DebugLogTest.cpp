#include "debuglog/DebugLog.h"

#include "support/ManualDispatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nmt {
namespace {

QStringList numbered(const QString& prefix, int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines.append(prefix + QString::number(i));
    }
    return lines;
}

QStringList contents(testing::ManualDispatcher& dispatch, DebugLog& log) {
    QStringList result;
    log.readLines(dispatch.mainQueue(), [&](QStringList lines) { result = std::move(lines); });
    dispatch.runUntilIdle();
    return result;
}

TEST(DebugLog, KeepsTheNewestLines) {
    struct Case {
        const char* name;
        std::vector<int> batches;
        int kept;
        QString first;
    };
    const Case cases[] = {
        {"under the limit", {10, 5}, 15, "b0-0"},
        {"1990 then 25 drops the oldest 15", {1990, 25}, 2000, "b0-15"},
        {"one batch over the limit keeps its tail", {2500}, 2000, "b0-500"},
        {"exactly the limit", {2000}, 2000, "b0-0"},
    };
    for (const auto& c : cases) {
        testing::ManualDispatcher dispatch;
        auto log = DebugLog::create(dispatch, 2000, "/tmp/unused.log");
        QStringList all;
        for (std::size_t i = 0; i < c.batches.size(); ++i) {
            const auto batch = numbered(QString("b%1-").arg(i), c.batches[i]);
            all += batch;
            log->append(batch);
        }
        const auto lines = contents(dispatch, *log);
        EXPECT_EQ(lines.size(), c.kept) << c.name;
        EXPECT_EQ(lines.front(), c.first) << c.name;
        EXPECT_EQ(lines, all.mid(all.size() - c.kept)) << c.name;
    }
}

TEST(DebugLog, EmptyBatchSubmitsNothing) {
    testing::ManualDispatcher dispatch;
    auto log = DebugLog::create(dispatch, 2000, DebugLog::defaultPath());
    log->append({});
    EXPECT_EQ(dispatch.pendingCount(), 0u);
}

// Pending work holds the buffer, not the log: the log goes where its owner lets go of it, and
// its queue is never the one to destroy it.
TEST(DebugLog, AppendsRunOnTheLogQueueWithoutHoldingTheLog) {
    testing::ManualDispatcher dispatch;
    auto log = DebugLog::create(dispatch, 3, DebugLog::defaultPath());
    ASSERT_EQ(dispatch.createdQueues().size(), 1u);
    EXPECT_EQ(dispatch.createdQueues()[0].label, "com.norvane.mactoolkit.debug-log");
    EXPECT_EQ(dispatch.createdQueues()[0].qos, platform::QualityOfService::unspecified);

    log->append({"a", "b"});
    EXPECT_EQ(dispatch.pendingCount(), 1u);
    EXPECT_EQ(contents(dispatch, *log), QStringList({"a", "b"}));

    std::weak_ptr<DebugLog> weak = log;
    log->append({"c"});
    log.reset();
    EXPECT_TRUE(weak.expired());
    dispatch.runUntilIdle();  // whatever the queue still does, it finds no log to touch
}

TEST(DebugLog, DefaultLocationUnderTheCacheFolder) {
    struct Case {
        const char* cacheHome;
        const char* directory;
    };
    const Case cases[] = {
        {"", "/home/ada/.cache/norvane_session_tracker"},
        {"/var/cache/ada", "/var/cache/ada/norvane_session_tracker"},
        {"/var/cache/ada/", "/var/cache/ada/norvane_session_tracker"},
        {"cache", "/home/ada/.cache/norvane_session_tracker"},  // relative: not a cache folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DebugLog::directoryUnder("/home/ada", c.cacheHome), c.directory) << c.cacheHome;
    }
    EXPECT_EQ(DebugLog::defaultPath(), DebugLog::defaultDirectory() + "/debug.log");
}

}  // namespace
}  // namespace nmt

namespace nmt {
namespace {

QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The file follows the log by appending each batch; it starts afresh with the log's first batch
// and is cut back to the retained lines when it would hold more than twice as many.
TEST(DebugLog, MirrorFileEndsWithTheRetainedLines) {
    QTemporaryDir home;
    const QString path = home.filePath("cache/norvane/debug.log");
    QDir().mkpath(home.filePath("cache/norvane"));
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("from an earlier run\n");
    earlier.close();
    earlier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ReadOther);

    testing::ManualDispatcher dispatch;
    auto log = DebugLog::create(dispatch, 3, path, DebugLog::DiskMirror::on);
    const std::pair<QStringList, QByteArray> steps[] = {
        {{"a", "b"}, "a\nb\n"},
        {{"c", "d"}, "a\nb\nc\nd\n"},
        {{"e"}, "a\nb\nc\nd\ne\n"},
        {{"f"}, "a\nb\nc\nd\ne\nf\n"},
        {{"g"}, "e\nf\ng\n"},  // seven would be more than twice three
        {{"h", "i", "j"}, "e\nf\ng\nh\ni\nj\n"},
        {{"k", "l", "m", "n"}, "l\nm\nn\n"},
    };
    for (const auto& [batch, expected] : steps) {
        log->append(batch);
        dispatch.runUntilIdle();
        EXPECT_EQ(fileContents(path), expected) << batch.join(',').toStdString();
    }
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFile::permissions(home.filePath("cache/norvane")) &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              0);

    // The folder removed while the application runs: the next batch makes it again, with the
    // retained lines, and appends to it after that.
    QDir(home.filePath("cache")).removeRecursively();
    log->append({"o"});
    dispatch.runUntilIdle();
    EXPECT_EQ(fileContents(path), "m\nn\no\n");
    log->append({"p"});
    dispatch.runUntilIdle();
    EXPECT_EQ(fileContents(path), "m\nn\no\np\n");

    // Emptied by someone else: the next batch lands at the start, with no gap before it.
    QFile(path).resize(0);
    log->append({"q"});
    dispatch.runUntilIdle();
    EXPECT_EQ(fileContents(path), "q\n");

    // Replaced behind the log's back (a rotation that moves the file away and creates a new
    // one): the next batch starts the new file with the retained lines; the old one gets nothing.
    ASSERT_TRUE(QFile::rename(path, path + ".1"));
    QFile created(path);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    log->append({"r"});
    dispatch.runUntilIdle();
    EXPECT_EQ(fileContents(path), "p\nq\nr\n");
    EXPECT_EQ(fileContents(path + ".1"), "q\n");
    log->append({"s"});
    dispatch.runUntilIdle();
    EXPECT_EQ(fileContents(path), "p\nq\nr\ns\n");

    auto quiet = DebugLog::create(dispatch, 3, home.filePath("off.log"));
    quiet->append({"x"});
    dispatch.runUntilIdle();
    EXPECT_FALSE(QFile::exists(home.filePath("off.log")));
}

}  // namespace
}  // namespace nmt

namespace nmt {
namespace {

// A window title may hold anything: in the file each line stays one line, whatever it holds, so
// no title can pass for a line of its own and the file is cut back at the right count. The lines
// in memory stay exact.
TEST(DebugLog, MirrorFileEscapesWhatCouldBreakALine) {
    struct Case {
        const char* name;
        QString line;
        QByteArray inFile;
    };
    const Case cases[] = {
        {"line feed", "Title: Office\n=== Detection @ 2026-01-01",
         "Title: Office\\n=== Detection @ 2026-01-01"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"escape and delete", QString("x") + QChar(0x1B) + "[2J" + QChar(0x7F), "x\\x1B[2J\\x7F"},
        {"a backslash of its own", "C:\\Users\\n", "C:\\\\Users\\\\n"},
        {"Unicode line separator and a C1 control",
         QString("a") + QChar(0x2028) + QChar(0x85) + "b", "a\\u2028\\u0085b"},
        {"bidirectional overrides and isolates",
         QString("Office ") + QChar(0x202E) + "cod.exe" + QChar(0x202C) + QChar(0x2066) + "x" +
             QChar(0x2069) + QChar(0x202A) + QChar(0x202B) + QChar(0x202D) + QChar(0x2067) +
             QChar(0x2068),
         "Office \\u202Ecod.exe\\u202C\\u2066x\\u2069\\u202A\\u202B\\u202D\\u2067\\u2068"},
        {"plain text and non-ASCII letters", QString::fromUtf8("Caf\xC3\xA9 \xE2\x97\x8F"),
         "Caf\xC3\xA9 \xE2\x97\x8F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const QString path = home.filePath("debug.log");
        testing::ManualDispatcher dispatch;
        auto log = DebugLog::create(dispatch, 2, path, DebugLog::DiskMirror::on);
        log->append({c.line});
        dispatch.runUntilIdle();
        EXPECT_EQ(fileContents(path), c.inFile + "\n");
        EXPECT_EQ(contents(dispatch, *log), QStringList{c.line});

        // Two lines retained: the file is cut back once it would hold more than four lines.
        for (const char* next : {"b", "c", "d"}) {
            log->append({next});
            dispatch.runUntilIdle();
        }
        EXPECT_EQ(fileContents(path), c.inFile + "\nb\nc\nd\n");
        log->append({"e"});
        dispatch.runUntilIdle();
        EXPECT_EQ(fileContents(path), "d\ne\n");
    }
}

}  // namespace
}  // namespace nmt

namespace nmt {
namespace {

QStringList warningsSeen;
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) {
        warningsSeen << message;
    }
}

// A link planted for the file or its folder is not written through: the file it names keeps its
// contents and its mode, and the refusal is said once on standard error, not at every batch.
TEST(DebugLog, MirrorRefusesAPlantedLinkAndSaysSoOnce) {
    for (const bool linkedFolder : {false, true}) {
        SCOPED_TRACE(linkedFolder ? "linked folder" : "linked file");
        QTemporaryDir home;
        const QString victim = home.filePath("elsewhere/notes.txt");
        QDir().mkpath(home.filePath("elsewhere"));
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own notes\n");
        file.close();
        const auto before = QFile::permissions(victim);
        const auto folderBefore = QFile::permissions(home.filePath("elsewhere"));
        if (linkedFolder) {
            ASSERT_TRUE(QFile::link(home.filePath("elsewhere"), home.filePath("tracker")));
        } else {
            QDir().mkpath(home.filePath("tracker"));
            ASSERT_TRUE(QFile::link(victim, home.filePath("tracker/notes.txt")));
        }

        warningsSeen.clear();
        const auto previous = qInstallMessageHandler(recordWarning);
        testing::ManualDispatcher dispatch;
        auto log = DebugLog::create(dispatch, 3, home.filePath("tracker/notes.txt"),
                                    DebugLog::DiskMirror::on);
        for (const char* line : {"a", "b", "c"}) {
            log->append({line});
            dispatch.runUntilIdle();
        }
        qInstallMessageHandler(previous);

        EXPECT_EQ(fileContents(victim), "the user's own notes\n");
        EXPECT_EQ(QFile::permissions(victim), before);
        EXPECT_EQ(QFile::permissions(home.filePath("elsewhere")), folderBefore);
        ASSERT_EQ(warningsSeen.size(), 1) << warningsSeen.join('|').toStdString();
        EXPECT_TRUE(warningsSeen[0].contains("is a symbolic link"))
            << warningsSeen[0].toStdString();
        EXPECT_EQ(contents(dispatch, *log), QStringList({"a", "b", "c"}));  // kept in memory
    }
}

}  // namespace
}  // namespace nmt
