// Opening a file whose name is not UTF-8: the opener gets the file's URL with the name's own
// bytes, through a stand-in "xdg-open" first on PATH that records what it was given.

#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/NativePath.h"

#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace nmt::platform
