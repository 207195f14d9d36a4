// The desktop's accessibility switch over a message bus of our own, with a stand-in for the
// accessibility bus launcher (tests/platform/fake_a11y_launcher.py, python3-dbus), and with the
// real launcher and settings store, to show that "Grant" lasts.

#include "platform/linux/AccessibilityBus.h"
#include "support/SpawnedProcess.h"
#include "support/TempHome.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

using nmt::testing::TempHome;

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

    // How many times the launcher was asked for its address or the switch.
    int launcherCalls() {
        const auto reply = client.call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Test", "Calls"));
        return reply.arguments().value(0, -1).toInt();
    }

    // What a desktop's settings do: switch it on another connection.
    void switchElsewhere(bool on) {
        auto settings = QDBusConnection::connectToBus(QString::fromLatin1(address), "settings");
        auto set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                  "org.freedesktop.DBus.Properties", "Set");
        set << "org.a11y.Status"
            << "IsEnabled" << QVariant::fromValue(QDBusVariant(on));
        EXPECT_EQ(settings.call(set).type(), QDBusMessage::ReplyMessage);
        QDBusConnection::disconnectFromBus("settings");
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

// What stands in the way is told apart, and the advice says what to do about it. A launcher
// that comes or goes is noticed through the event loop.
TEST_F(AccessibilityBusTest, SaysWhatIsMissing) {
    using State = AccessibilityBus::State;
    using nmt::testing::waitFor;
    const AccessibilityBus a11y(client);
    EXPECT_EQ(a11y.status().state, State::noLauncher);
    EXPECT_EQ(a11y.switchOn().state, State::noLauncher);
    EXPECT_EQ(AccessibilityBus(QDBusConnection(QString())).status().state, State::noSessionBus);

    serve("unix:path=/run/user/1000/at-spi/bus", false);
    EXPECT_TRUE(waitFor([&] { return a11y.status().state != State::noLauncher; }));
    EXPECT_EQ(a11y.status(), (AccessibilityBus::Status{State::switchedOff, {}}));
    serve("", true);
    EXPECT_TRUE(waitFor([&] { return a11y.status().state == State::launcherFailed; }));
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

// A launcher that comes or goes is noticed through the event loop.
TEST_F(AccessibilityBusTest, EnabledWhenTheLauncherAnswersAndSaysSo) {
    using nmt::testing::waitFor;
    const AccessibilityBus a11y(client);
    serve("unix:path=/run/user/1000/at-spi/bus", false);
    EXPECT_TRUE(waitFor([&] { return !a11y.isEnabled(); }));
    EXPECT_TRUE(a11y.enable());  // what Grant does
    EXPECT_TRUE(a11y.isEnabled());

    // A launcher without a bus address has nothing to offer, whatever the switch says.
    serve("", true);
    EXPECT_TRUE(waitFor([&] { return !a11y.isEnabled(); }));

    serve("unix:path=/x", false, true);
    EXPECT_FALSE(a11y.enable());
    EXPECT_TRUE(waitFor([&] { return !a11y.isEnabled(); }));
}

// The answer is read once and then kept: the launcher announces every change of the switch,
// and a new launcher is read afresh. Asking again costs no call.
TEST_F(AccessibilityBusTest, KeepsWhatTheLauncherAnnounces) {
    using nmt::testing::waitFor;
    serve("unix:path=/run/user/1000/at-spi/bus", false);
    const AccessibilityBus a11y(client);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(a11y.isEnabled());
    }
    EXPECT_EQ(launcherCalls(), 2);  // its address and the switch, once

    switchElsewhere(true);
    EXPECT_TRUE(waitFor([&] { return a11y.isEnabled(); }));
    switchElsewhere(false);
    EXPECT_TRUE(waitFor([&] { return !a11y.isEnabled(); }));
    EXPECT_EQ(launcherCalls(), 2);

    serve("unix:path=/run/user/1000/at-spi/bus", true);
    EXPECT_TRUE(waitFor([&] { return a11y.isEnabled(); }));
    const int read = launcherCalls();
    EXPECT_GE(read, 2);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(a11y.isEnabled());
    }
    EXPECT_EQ(launcherCalls(), read);
}

// A login session of its own: a session bus that starts the machine's services on demand (the
// accessibility bus launcher of at-spi2-core, dconf's settings store) in a temporary home.
class Session {
public:
    explicit Session(const TempHome& home) : home_(home) {
        QFile config(home.filePath("session.conf"));
        config.open(QIODevice::WriteOnly);
        config.write("<busconfig><type>session</type><listen>unix:path=" +
                     QFile::encodeName(home.filePath("bus")) +
                     "</listen><servicedir>/usr/share/dbus-1/services</servicedir>"
                     "<policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        config.close();
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        // The services run in the bus's process group, and stop with it.
        const bool started =
            bus_.start({"dbus-daemon", "--config-file=" + QFile::encodeName(config.fileName()),
                        "--nofork", "--nopidfile", "--print-address=" + QByteArray::number(out[1])},
                       out[1], environment(), -1, true);
        close(out[1]);
        address_ = started ? nmt::testing::readLine(out[0]) : QByteArray();
        close(out[0]);
        connection_ = QDBusConnection::connectToBus(QString::fromLatin1(address_), name());
    }
    ~Session() { QDBusConnection::disconnectFromBus(name()); }

    const QDBusConnection& connection() const { return connection_; }

    // What the README says turns the switch off again; its exit status.
    int resetTheSetting() const {
        nmt::testing::SpawnedProcess gsettings;
        QList<QByteArray> env = environment();
        env.prepend("DBUS_SESSION_BUS_ADDRESS=" + address_);
        if (!gsettings.start(
                {"gsettings", "reset", "org.gnome.desktop.interface", "toolkit-accessibility"}, -1,
                env)) {
            return -1;
        }
        return gsettings.wait();
    }

private:
    QString name() const { return QStringLiteral("session-") + QString::number(bus_.pid()); }
    // No display: the launcher would announce its bus on the root window of one.
    QList<QByteArray> environment() const {
        return {"HOME=" + QFile::encodeName(home_.path()),
                "XDG_CONFIG_HOME=" + QFile::encodeName(home_.filePath(".config")),
                "XDG_RUNTIME_DIR=" + QFile::encodeName(home_.filePath("run")),
                "DISPLAY=",
                "WAYLAND_DISPLAY=",
                "GSETTINGS_BACKEND=dconf"};
    }

    const TempHome& home_;
    nmt::testing::SpawnedProcess bus_;
    QByteArray address_;
    QDBusConnection connection_{QString()};
};

TEST(AccessibilityGrant, LastsBeyondTheSessionUntilTheSettingIsReset) {
    for (const char* needed : {"/usr/libexec/at-spi-bus-launcher", "/usr/libexec/dconf-service",
                               "/usr/share/dbus-1/services/org.a11y.Bus.service",
                               "/usr/share/dbus-1/services/ca.desrt.dconf.service"}) {
        if (!QFile::exists(needed)) {
            GTEST_SKIP() << needed << " is missing (at-spi2-core, dconf-gsettings-backend)";
        }
    }
    if (QStandardPaths::findExecutable("gsettings").isEmpty() ||
        QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
        GTEST_SKIP() << "gsettings or dbus-daemon is not installed";
    }
    const TempHome home;
    QDir().mkpath(home.filePath("run"));
    QFile::setPermissions(home.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        const Session first(home);
        ASSERT_TRUE(first.connection().isConnected());
        const AccessibilityBus a11y(first.connection());
        EXPECT_FALSE(a11y.isEnabled());
        ASSERT_TRUE(a11y.enable());  // what Grant does
        EXPECT_TRUE(a11y.isEnabled());
    }
    EXPECT_TRUE(QFile::exists(home.filePath(".config/dconf/user")));
    {
        const Session next(home);
        ASSERT_TRUE(next.connection().isConnected());
        const AccessibilityBus a11y(next.connection());
        EXPECT_TRUE(a11y.isEnabled());
        ASSERT_EQ(next.resetTheSetting(), 0);
        // The launcher follows the setting as it changes.
        EXPECT_TRUE(nmt::testing::waitFor([&] { return !a11y.isEnabled(); }));
    }
    const Session last(home);
    ASSERT_TRUE(last.connection().isConnected());
    EXPECT_FALSE(AccessibilityBus(last.connection()).isEnabled());
}

}  // namespace
}  // namespace nmt::platform
