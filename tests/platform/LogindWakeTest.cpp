#include "platform/Dispatch.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/LogindWakeSource.h"
#include "platform/sim/SimulatedDesktop.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace nmt::platform {
namespace {

using namespace std::chrono_literals;

const QString loginService = "org.freedesktop.login1";

bool spinUntil(const std::function<bool()>& done) {
    const auto deadline = SteadyClock::now() + 30s;
    while (!done() && SteadyClock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// A message bus of our own on a socket in a temporary folder, standing in for the system bus.
class LogindWakeOverABus : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        ASSERT_TRUE(dir.isValid());
        daemon_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                               "--address=unix:path=" + dir.filePath("bus")});
        ASSERT_TRUE(daemon_.waitForStarted(30000));
        ASSERT_TRUE(daemon_.waitForReadyRead(30000));
        address = QString::fromUtf8(daemon_.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override {
        for (const auto& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            daemon_.waitForFinished(30000);
        }
    }

    QDBusConnection connect(const QString& name) {
        names_.append(name);
        return QDBusConnection::connectToBus(address, name);
    }

    // Returns once the bus has handled everything `connection` sent before.
    static void roundTrip(const QDBusConnection& connection) {
        connection.interface()->isServiceRegistered(loginService);
    }

    static void sendPrepareForSleep(const QDBusConnection& from, bool goingToSleep) {
        auto signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << goingToSleep;
        ASSERT_TRUE(from.send(signal));
    }

    QTemporaryDir dir;
    QString address;

private:
    QProcess daemon_;
    QStringList names_;
};

TEST_F(LogindWakeOverABus, WakeIsTheEndOfSleepAnnouncedByTheLoginManager) {
    auto login = connect("nmt-test-login");
    ASSERT_TRUE(login.isConnected());
    ASSERT_TRUE(login.registerService(loginService));
    auto impostor = connect("nmt-test-impostor");
    auto listener = connect("nmt-test-listener");

    sim::SimulatedDesktop applications;
    LinuxWorkspace workspace(applications, listener);
    int wakes = 0;
    const auto token = workspace.addWakeObserver([&] { ++wakes; });
    roundTrip(listener);  // the subscription is in place

    // Everything sent so far has reached the workspace's observers.
    auto delivered = [&] {
        roundTrip(impostor);
        roundTrip(login);
        roundTrip(listener);
        QCoreApplication::processEvents();
    };

    sendPrepareForSleep(impostor, false);  // not the login manager
    sendPrepareForSleep(login, true);      // going to sleep is no wake
    delivered();
    EXPECT_EQ(wakes, 0);

    sendPrepareForSleep(login, false);
    ASSERT_TRUE(spinUntil([&] { return wakes > 0; }));
    delivered();
    EXPECT_EQ(wakes, 1);

    workspace.removeWakeObserver(token);
    sendPrepareForSleep(login, false);
    delivered();
    EXPECT_EQ(wakes, 1);
}

TEST(LogindWakeSource, WithoutABusThereIsNoWakeAndNoError) {
    const auto bus = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nmt-test-nobus");
    int wakes = 0;
    LogindWakeSource source([&] { ++wakes; }, bus);
    EXPECT_FALSE(source.listening());
    QDBusConnection::disconnectFromBus("nmt-test-nobus");

    // The default: the system bus, which the test machine may well lack.
    sim::SimulatedDesktop applications;
    LinuxWorkspace workspace(applications);
    workspace.addWakeObserver([&] { ++wakes; });
    workspace.notifyWake();
    EXPECT_EQ(wakes, 1);
}

}  // namespace
}  // namespace nmt::platform
