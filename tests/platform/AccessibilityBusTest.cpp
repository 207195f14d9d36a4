// The desktop's accessibility switch over a message bus of our own, with a stand-in for the
// accessibility bus launcher.

#include "platform/linux/AccessibilityBus.h"
#include "support/SpawnedProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace nmt::platform {
namespace {

// org.a11y.Bus at /org/a11y/bus: GetAddress, and the org.a11y.Status IsEnabled property. It
// answers on a thread of its own, while the test's thread waits in a blocking call.
class Launcher final : public QDBusVirtualObject {
public:
    void set(QString address, bool enabled, bool acceptsSet) {
        std::lock_guard lock(mutex_);
        address_ = std::move(address);
        enabled_ = enabled;
        acceptsSet_ = acceptsSet;
    }
    bool enabled() const {
        std::lock_guard lock(mutex_);
        return enabled_;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard lock(mutex_);
        QString& address = address_;
        bool& enabled = enabled_;
        const bool acceptsSet = acceptsSet_;
        const auto args = message.arguments();
        if (message.member() == QLatin1String("GetAddress")) {
            connection.send(message.createReply(address));
        } else if (message.member() == QLatin1String("Get") && args.value(0) == "org.a11y.Status" &&
                   args.value(1) == "IsEnabled") {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(enabled))));
        } else if (message.member() == QLatin1String("Set") && acceptsSet &&
                   args.value(0) == "org.a11y.Status" && args.value(1) == "IsEnabled") {
            enabled = args.value(2).value<QDBusVariant>().variant().toBool();
            connection.send(message.createReply());
        } else {
            connection.send(message.createErrorReply(QDBusError::NotSupported, "no"));
        }
        return true;
    }

private:
    mutable std::mutex mutex_;
    QString address_ = QStringLiteral("unix:path=/run/user/1000/at-spi/bus");
    bool enabled_ = false;
    bool acceptsSet_ = true;
};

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
        service = QDBusConnection::connectToBus(QString::fromLatin1(address), "launcher");
        client = QDBusConnection::connectToBus(QString::fromLatin1(address), "client");
        ASSERT_TRUE(service.isConnected() && client.isConnected());
    }

    void TearDown() override {
        if (thread.isRunning()) {
            service.unregisterObject("/org/a11y/bus");
            thread.quit();
            thread.wait();
        }
        QDBusConnection::disconnectFromBus("launcher");
        QDBusConnection::disconnectFromBus("client");
    }

    void serve() {
        launcher.moveToThread(&thread);
        thread.start();
        ASSERT_TRUE(service.registerVirtualObject("/org/a11y/bus", &launcher));
        ASSERT_TRUE(service.registerService("org.a11y.Bus"));
    }

    QTemporaryDir dir;
    nmt::testing::SpawnedProcess bus;
    QDBusConnection service{QString()};
    QDBusConnection client{QString()};
    QThread thread;
    Launcher launcher;
};

TEST_F(AccessibilityBusTest, NoLauncherIsNotEnabled) {
    const AccessibilityBus a11y(client);
    EXPECT_FALSE(a11y.isEnabled());
    EXPECT_FALSE(a11y.enable());
    EXPECT_FALSE(AccessibilityBus(QDBusConnection(QString())).isEnabled());
}

TEST_F(AccessibilityBusTest, EnabledWhenTheLauncherAnswersAndSaysSo) {
    serve();
    const AccessibilityBus a11y(client);
    EXPECT_FALSE(a11y.isEnabled());
    EXPECT_TRUE(a11y.enable());  // what Grant does
    EXPECT_TRUE(launcher.enabled());
    EXPECT_TRUE(a11y.isEnabled());

    // A launcher without a bus address has nothing to offer, whatever the switch says.
    launcher.set(QString(), true, true);
    EXPECT_FALSE(a11y.isEnabled());

    launcher.set(QStringLiteral("unix:path=/x"), false, false);
    EXPECT_FALSE(a11y.enable());
    EXPECT_FALSE(a11y.isEnabled());
}

}  // namespace
}  // namespace nmt::platform
