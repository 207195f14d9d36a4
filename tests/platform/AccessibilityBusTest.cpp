// The desktop's accessibility switch over a message bus of our own, with a stand-in for the
// accessibility bus launcher (tests/platform/fake_a11y_launcher.py, python3-dbus).

#include "platform/linux/AccessibilityBus.h"
#include "support/SpawnedProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

// A bus that starts no services of its own (a session bus would start the real launcher).
QByteArray privateBusConfig(const QString& socket) {
    return "<busconfig><type>session</type><listen>unix:path=" + socket.toLocal8Bit() +
           "</listen><policy context=\"default\"><allow send_destination=\"*\"/><allow "
           "receive_sender=\"*\"/>"
           "<allow own=\"*\"/></policy></busconfig>";
}

class AccessibilityBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        ASSERT_TRUE(dir.isValid());
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        QFile config(dir.filePath("bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(privateBusConfig(dir.filePath("bus")));
        config.close();
        // The daemon writes its address to the descriptor it is given.
        const bool started =
            bus.start({daemon.toLocal8Bit(), "--config-file=" + config.fileName().toLocal8Bit(),
                       "--nofork", "--nopidfile", "--print-address=" + QByteArray::number(out[1])},
                      out[1]);
        close(out[1]);
        const QByteArray address = started ? nmt::testing::readLine(out[0]) : QByteArray();
        close(out[0]);
        ASSERT_FALSE(address.isEmpty());
        this->address = address;
        client = QDBusConnection::connectToBus(QString::fromLatin1(address), "client");
        ASSERT_TRUE(client.isConnected());
    }

    void TearDown() override { QDBusConnection::disconnectFromBus("client"); }

    // A launcher in a process of its own (the calls block this thread until it answers).
    void serve(const QByteArray& busAddress, bool enabled, bool refusesSet = false) {
        launcher.stop();
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        QList<QByteArray> argv{"/usr/bin/python3",
                               NMT_SOURCE_DIR "/tests/platform/fake_a11y_launcher.py", address,
                               busAddress, enabled ? "on" : "off"};
        if (refusesSet) {
            argv.append("refuse");
        }
        const bool started = launcher.start(argv, -1, {}, out[1]);
        close(out[1]);
        const QByteArray ready = started ? nmt::testing::readLine(out[0]) : QByteArray();
        close(out[0]);
        ASSERT_EQ(ready, "ready");
    }

    QTemporaryDir dir;
    nmt::testing::SpawnedProcess bus;
    QByteArray address;
    QDBusConnection client{QString()};
    nmt::testing::SpawnedProcess launcher;
};

TEST_F(AccessibilityBusTest, NoLauncherIsNotEnabled) {
    const AccessibilityBus a11y(client);
    EXPECT_FALSE(a11y.isEnabled());
    EXPECT_FALSE(a11y.enable());
    EXPECT_FALSE(AccessibilityBus(QDBusConnection(QString())).isEnabled());
}

// What stands in the way is told apart, and the advice says what to do about it.
TEST_F(AccessibilityBusTest, SaysWhatIsMissing) {
    using State = AccessibilityBus::State;
    const AccessibilityBus a11y(client);
    EXPECT_EQ(a11y.status().state, State::noLauncher);
    EXPECT_EQ(a11y.switchOn().state, State::noLauncher);
    EXPECT_EQ(AccessibilityBus(QDBusConnection(QString())).status().state, State::noSessionBus);

    serve("unix:path=/run/user/1000/at-spi/bus", false);
    EXPECT_EQ(a11y.status(), (AccessibilityBus::Status{State::switchedOff, {}}));
    serve("", true);
    EXPECT_EQ(a11y.status().state, State::launcherFailed);
    serve("unix:path=/x", false, true);
    const auto refused = a11y.switchOn();
    EXPECT_EQ(refused.state, State::refused);
    EXPECT_TRUE(refused.detail.contains("refused")) << refused.detail.toStdString();

    struct Case {
        AccessibilityBus::Status status;
        const char* says;
    };
    const Case cases[] = {
        {{State::enabled, {}}, ""},
        {{State::switchedOff, {}}, "Grant turns it on"},
        {{State::noSessionBus, {}}, "dbus-run-session"},
        {{State::noLauncher, "org.freedesktop.DBus.Error.ServiceUnknown"},
         "install at-spi2-core (sudo apt install at-spi2-core)"},
        {{State::launcherFailed, "no bus address"}, "(no bus address)"},
        {{State::refused, "org.example.Refused: refused"}, "(org.example.Refused: refused)"},
    };
    for (const auto& c : cases) {
        const QString advice = accessibilityAdvice(c.status);
        EXPECT_TRUE(QString(c.says).isEmpty() ? advice.isEmpty() : advice.contains(c.says))
            << int(c.status.state) << ": " << advice.toStdString();
    }
}

TEST_F(AccessibilityBusTest, EnabledWhenTheLauncherAnswersAndSaysSo) {
    const AccessibilityBus a11y(client);
    serve("unix:path=/run/user/1000/at-spi/bus", false);
    EXPECT_FALSE(a11y.isEnabled());
    EXPECT_TRUE(a11y.enable());  // what Grant does
    EXPECT_TRUE(a11y.isEnabled());

    // A launcher without a bus address has nothing to offer, whatever the switch says.
    serve("", true);
    EXPECT_FALSE(a11y.isEnabled());

    serve("unix:path=/x", false, true);
    EXPECT_FALSE(a11y.enable());
    EXPECT_FALSE(a11y.isEnabled());
}

}  // namespace
}  // namespace nmt::platform
