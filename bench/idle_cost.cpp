// The application left alone on the simulated desktop with two sessions: its CPU time over the
// measured stretch (60 s unless given in seconds as the argument) against the same number of
// detection passes (one every 5 s) and permission polls (one every 2 s) run alone in this
// process. Its resident memory is printed beside that of a minimal Qt Widgets program (a shown
// empty window and a tray icon) kept for the same stretch on the same platform.
//
// Start-up is not idle time: the stretch begins once the first detection pass has reached the
// debug log file and the threads Qt started to paint the window for the first time have ended
// (Qt lets idle pool threads go after 30 s). CPU time is read from the process's CPU clock (all
// its threads, also those that ended), to the nanosecond.

#include "Figure.h"

#include "debuglog/DebugCollector.h"
#include "permissions/AppleEventsPermission.h"
#include "platform/ThreadDispatcher.h"
#include "platform/sim/DesktopDocumentSource.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/DetectSessions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>

using namespace nmt;

namespace {

constexpr int passInterval = 5;  // seconds
constexpr int pollInterval = 2;

double cpuSeconds(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) {
        return -1;
    }
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double processCpuSeconds(pid_t pid) {
    clockid_t clock;
    if (clock_getcpuclockid(pid, &clock) != 0) {
        return -1;
    }
    return cpuSeconds(clock);
}

// "VmRSS" or "VmHWM" from /proc/<pid>/status, in kB.
long statusKb(pid_t pid, const char* key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

struct Memory {
    long rss;
    long hwm;
};

Memory memoryOf(pid_t pid) {
    return {statusKb(pid, "VmRSS"), statusKb(pid, "VmHWM")};
}

// Starts `program` with its output and errors in `log`, in the environment this process has.
pid_t start(const QString& program, const QString& log) {
    const int out =
        open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = bench::spawn({program}, -1, out, out);
    close(out);
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    QDeadlineTimer patience(5000);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (patience.hasExpired()) {
            kill(pid, SIGKILL);
            bench::wait(pid);
            return;
        }
        QThread::msleep(20);
    }
}

// CPU time by thread name, of the threads alive now.
std::map<QString, double> threadCpuSeconds(pid_t pid) {
    std::map<QString, double> byName;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + "/" + tid + "/comm");
        QFile schedstat(tasks + "/" + tid + "/schedstat");
        if (comm.open(QIODevice::ReadOnly) && schedstat.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(comm.readAll().trimmed());
            byName[name] += schedstat.readAll().split(' ').front().toDouble() * 1e-9;
        }
    }
    return byName;
}

bool alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Seconds of CPU time.
struct Alone {
    double passes = 0;
    double polls = 0;
};

// CPU time of a thread that does `work` `count` times, `interval` seconds apart.
template <typename Work>
double everyInterval(std::chrono::steady_clock::time_point begin, int count, int interval,
                     Work work) {
    const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_until(begin + i * std::chrono::seconds(interval));
        work();
    }
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
}

// The detection passes and the permission polls of `seconds`, each on a thread of its own that
// sleeps until the next one is due, at the application's rhythm, over the document the
// application reads: what doing only this work costs, waking up for it included.
Alone runAlone(const QString& document, int seconds) {
    sim::DesktopDocumentSource source(document, {});
    sim::SimulatedDesktop desktop(
        sim::SimulatedDesktop::SnapshotProvider([&source] { return source.snapshot(); }),
        sim::SimulatedDesktop::Records::none);
    platform::ThreadDispatcher clock;
    const DetectionPorts ports{desktop, desktop,       desktop,
                               desktop, clock.clock(), platform::windowsApp()};
    source.current();  // the application read the document before the stretch, too

    const auto begin = std::chrono::steady_clock::now();
    Alone alone;
    std::thread passes([&] {
        alone.passes = everyInterval(begin, seconds / passInterval, passInterval, [&] {
            DebugCollector collector;
            const DetectorStatus status = detectSessions(ports, &collector);
            if (!status.sessionList() || status.sessionList()->size() != 2) {
                std::fprintf(stderr, "the document does not show two sessions\n");
                std::abort();
            }
        });
    });
    std::thread polls([&] {
        alone.polls = everyInterval(begin, seconds / pollInterval, pollInterval, [&] {
            if (!desktop.isProcessTrusted() || !checkAppleEventsPermission(desktop)) {
                std::abort();
            }
        });
    });
    passes.join();
    polls.join();
    return alone;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, QString(argv[1]).toInt()) : 60;
    const QString document = QStringLiteral(NMT_SOURCE_DIR "/examples/two-sessions.json");

    QTemporaryDir home;
    QTemporaryDir runtime;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A bus that is not there (unset, libdbus would launch one): no tray item on the desktop of
    // whoever runs this.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(runtime.filePath("none")));
    qputenv("NORVANE_DESKTOP_DOCUMENT", QFile::encodeName(document));
    const QString debugLog = home.filePath(".cache/norvane_session_tracker/debug.log");

    const pid_t toolkit = start(QStringLiteral(NMT_APP_BINARY), home.filePath("toolkit.log"));
    const pid_t minimal = start(QStringLiteral(NMT_MINIMAL_BINARY), home.filePath("minimal.log"));
    if (toolkit < 0 || minimal < 0) {
        std::printf("idle cost  could not start the programs  FAIL\n");
        return 1;
    }
    QDeadlineTimer patience(60000);
    while (!QFile::exists(debugLog) && alive(toolkit) && !patience.hasExpired()) {
        QThread::msleep(10);
    }
    while (threadCpuSeconds(toolkit).count(QStringLiteral("Thread (pooled)")) && alive(toolkit) &&
           !patience.hasExpired()) {
        QThread::msleep(100);
    }
    QThread::sleep(1);
    if (!QFile::exists(debugLog) || !alive(toolkit) || !alive(minimal)) {
        std::printf("idle cost  the application did not start (see its output)  FAIL\n");
        stop(toolkit);
        stop(minimal);
        return 1;
    }
    const double startUp = processCpuSeconds(toolkit);
    const auto threadsBefore = threadCpuSeconds(toolkit);
    const double minimalStartUp = processCpuSeconds(minimal);

    // The stretch: the application left alone, and the same work alone beside it.
    const Alone alone = runAlone(document, seconds);
    const double idle = processCpuSeconds(toolkit) - startUp;
    const double minimalIdle = processCpuSeconds(minimal) - minimalStartUp;
    const auto threadsAfter = threadCpuSeconds(toolkit);
    const Memory toolkitMemory = memoryOf(toolkit);
    const Memory minimalMemory = memoryOf(minimal);
    const bool stayed = alive(toolkit) && alive(minimal);
    stop(toolkit);
    stop(minimal);
    if (!stayed) {
        std::printf("idle cost  a program ended during the stretch  FAIL\n");
        return 1;
    }

    std::fprintf(stderr,
                 "%d s idle: application %.2f ms CPU (start-up %.1f ms before); alone, %d passes "
                 "%.2f ms and %d polls %.2f ms; minimal Qt program %.2f ms\n",
                 seconds, idle * 1e3, startUp * 1e3, seconds / passInterval, alone.passes * 1e3,
                 seconds / pollInterval, alone.polls * 1e3, minimalIdle * 1e3);
    std::fprintf(stderr, "by thread:");
    for (const auto& [name, after] : threadsAfter) {
        const auto before = threadsBefore.find(name);
        const double spent = after - (before == threadsBefore.end() ? 0 : before->second);
        std::fprintf(stderr, "  %s %.2f ms", qPrintable(name), spent * 1e3);
    }
    std::fprintf(stderr, "\n");
    std::fprintf(stderr,
                 "resident memory: application %ld kB (peak %ld kB), minimal Qt program "
                 "%ld kB (peak %ld kB)\n",
                 toolkitMemory.rss, toolkitMemory.hwm, minimalMemory.rss, minimalMemory.hwm);
    const bool pass = bench::printFigure("idle CPU / passes and polls alone",
                                         idle / (alone.passes + alone.polls), 1.5);
    std::printf(
        "idle resident memory / minimal Qt program  ratio %.2f  (no bar: %ld kB, peak %ld kB, "
        "against %ld kB)  INFO\n",
        double(toolkitMemory.rss) / double(minimalMemory.rss), toolkitMemory.rss, toolkitMemory.hwm,
        minimalMemory.rss);
    return pass ? 0 : 1;
}
