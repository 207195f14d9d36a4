#include "platform/Dispatch.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/LogindWakeSource.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// A dbus-daemon started with posix_spawn: Qt's QProcess starts children with vfork semantics,
// which leaves ThreadSanitizer's view of this process broken for the rest of the run.
class BusDaemon {
public:
    BusDaemon() = default;
    BusDaemon(const BusDaemon&) = delete;
    BusDaemon& operator=(const BusDaemon&) = delete;
    ~BusDaemon() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The bus address, or empty when the daemon did not come up.
    QString start(const QString& executable, const QString& socketPath) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return {};
        }
        const QByteArray exe = executable.toLocal8Bit();
        const QByteArray address = "--address=unix:path=" + socketPath.toLocal8Bit();
        const char* argv[] = {exe.constData(),     "--session",         "--nofork", "--nopidfile",
                              "--print-address=1", address.constData(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int spawned = posix_spawn(&pid_, exe.constData(), &actions, nullptr,
                                        const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(out[0]);
            return {};
        }
        QByteArray line;
        pollfd ready{out[0], POLLIN, 0};
        char c = 0;
        while (!line.endsWith('\n') && poll(&ready, 1, 30000) == 1 && read(out[0], &c, 1) == 1) {
            line.append(c);
        }
        close(out[0]);
        return QString::fromLocal8Bit(line).trimmed();
    }

private:
    pid_t pid_ = -1;
};

// A message bus of our own on a socket in a temporary folder, standing in for the system bus.
class LogindWakeOverABus : public ::testing::Test {
protected:
    void SetUp() override {
        const QString executable = QStandardPaths::findExecutable("dbus-daemon");
        if (executable.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        ASSERT_TRUE(dir.isValid());
        address = daemon_.start(executable, dir.filePath("bus"));
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override {
        for (const auto& name : names_) {
            QDBusConnection::disconnectFromBus(name);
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
    BusDaemon daemon_;
    QStringList names_;
};

TEST_F(LogindWakeOverABus, WakeIsTheEndOfSleepAnnouncedByTheLoginManager) {
    auto login = connect("nmt-test-login");
    ASSERT_TRUE(login.isConnected());
    ASSERT_TRUE(login.registerService(loginService));
    auto impostor = connect("nmt-test-impostor");
    auto listener = connect("nmt-test-listener");

    LinuxWorkspace workspace(listener);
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
    LinuxWorkspace workspace;
    workspace.addWakeObserver([&] { ++wakes; });
    workspace.notifyWake();
    EXPECT_EQ(wakes, 1);
}

}  // namespace
}  // namespace nmt::platform
