// Opening a file whose name is not UTF-8: the opener gets the file's URL with the name's own
// bytes, through a stand-in "xdg-open" first on PATH that records what it was given.

#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/NativePath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace nmt::platform {
namespace {

TEST(OpenFile, NameThatIsNotUtf8ReachesTheOpenerAsItsBytes) {
    QTemporaryDir bin;
    const QString recorded = bin.filePath("opened");
    QFile opener(bin.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s' \"$1\" > \"" + QFile::encodeName(recorded) +
                 ".part\"\nmv \"" + QFile::encodeName(recorded) + ".part\" \"" +
                 QFile::encodeName(recorded) + "\"\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);

    const auto bus = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nmt-test-open");
    {
        LinuxWorkspace workspace(bus);
        const QString file = decodedPath("/home/ada/Desktop/NorvaneTraceRoute_caf\xE9.html");
        EXPECT_TRUE(workspace.openURL(QUrl::fromLocalFile(file)));
    }
    QDBusConnection::disconnectFromBus("nmt-test-open");
    qputenv("PATH", path);

    // The opener runs on its own; the deadline only catches one that never ran.
    for (int i = 0; i < 30000 && !QFile::exists(recorded); ++i) {
        QThread::msleep(2);
    }
    QFile result(recorded);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), "file:///home/ada/Desktop/NorvaneTraceRoute_caf%E9.html");
}

// "Open" hears how the default application's opener fared: its exit status in words, and an
// opener that is not there at all.
TEST(OpenFile, TheOpenersExitSaysHowItWent) {
    struct Case {
        const char* name;
        const char* opener;  // the body of a stand-in xdg-open; null for none on PATH
        QString failure;
    };
    const Case cases[] = {
        {"opened", "exit 0", ""},
        {"no application for it", "exit 4", "no application could open it"},
        {"the file is not there", "exit 2", "the file is not there"},
        {"something else", "exit 1", "xdg-open failed (status 1)"},
        {"killed", "kill -KILL $$", "xdg-open stopped before it was done"},
        {"no opener at all", nullptr, "xdg-open could not be started"},
    };
    const QByteArray path = qgetenv("PATH");
    const auto bus = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nmt-test-fail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bin;
        if (c.opener) {
            QFile opener(bin.filePath("xdg-open"));
            ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
            opener.write(QByteArray("#!/bin/sh\n") + c.opener + "\n");
            opener.close();
            opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin.path()));
        std::optional<QString> heard;
        {
            LinuxWorkspace workspace(bus);
            workspace.openFile(QUrl::fromLocalFile("/home/ada/Desktop/NorvaneTraceRoute_x.html"),
                               [&](const QString& failure) { heard = failure; });
            // The opener runs on its own; the deadline only catches one that never answered.
            for (int i = 0; i < 30000 && !heard; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(2);
            }
        }
        qputenv("PATH", path);
        ASSERT_TRUE(heard.has_value());
        EXPECT_EQ(*heard, c.failure);
    }
    QDBusConnection::disconnectFromBus("nmt-test-fail");
}

}  // namespace
}  // namespace nmt::platform
