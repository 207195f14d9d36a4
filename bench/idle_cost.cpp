// The application left alone, over one measured stretch (60 s unless given in seconds as the
// argument), in three settings at once:
//
// - on the simulated desktop with two sessions (offscreen), its CPU time against the wake-ups
//   that its work asks for, run alone in this process at the same rhythm: a detection pass every
//   5 s, a permission poll every 2 s, the pass's lines stored (and written to the log's file) by
//   a thread of their own, the pass's publication to a main thread, and that main thread's own
//   listing of the Desktop every 5 s. Each is a plain thread that sleeps until it is due or
//   handed something;
// - on a private X11 desktop (Xvfb under openbox) with two client windows and the accessibility
//   bus switched on, against the same application on the simulated desktop on that same display
//   and session bus: what the X11 adapters cost beyond the simulated ones;
// - its resident memory (offscreen) beside that of a minimal Qt Widgets program (a shown empty
//   window and a tray icon).
//
// Start-up is not idle time: the stretch begins once each application's first detection pass
// has reached its debug log file and the threads Qt started to paint the window for the first
// time have ended (Qt lets idle pool threads go after 30 s). CPU time is read from each
// process's CPU clock (all its threads, also those that ended), to the nanosecond.

#include "Figure.h"
#include "XSession.h"

#include "debuglog/DebugCollector.h"
#include "diagnostics/Reports.h"
#include "permissions/AppleEventsPermission.h"
#include "permissions/PermissionsService.h"
#include "platform/ThreadDispatcher.h"
#include "platform/linux/AccessibilityBus.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxThreads.h"
#include "platform/sim/DesktopDocumentSource.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/DetectSessions.h"
#include "session/SessionMonitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using namespace nmt;

namespace {

constexpr int passInterval = 5;  // seconds
constexpr int pollInterval = 2;
constexpr int refreshInterval = 5;
constexpr int logLines = 2000;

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

bool alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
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

// CPU time and the times it went to sleep, of one thread.
struct ThreadUse {
    double cpu = 0;
    long sleeps = 0;  // voluntary context switches
};

// By thread name, of the threads alive now.
std::map<QString, ThreadUse> threadUse(pid_t pid) {
    std::map<QString, ThreadUse> byName;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + "/" + tid + "/comm");
        QFile schedstat(tasks + "/" + tid + "/schedstat");
        QFile status(tasks + "/" + tid + "/status");
        if (comm.open(QIODevice::ReadOnly) && schedstat.open(QIODevice::ReadOnly) &&
            status.open(QIODevice::ReadOnly)) {
            ThreadUse& use = byName[QString::fromUtf8(comm.readAll().trimmed())];
            use.cpu += schedstat.readAll().split(' ').front().toDouble() * 1e-9;
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:")) {
                    use.sleeps += line.mid(line.indexOf(':') + 1).trimmed().toLong();
                }
            }
        }
    }
    return byName;
}

// A program measured over the stretch, in a home and runtime folder of its own.
struct Program {
    explicit Program(QString name) : name(std::move(name)) {}

    QString name;
    QTemporaryDir home;
    QTemporaryDir runtime;
    pid_t pid = -1;
    double startUp = 0;  // CPU seconds before the stretch
    std::map<QString, ThreadUse> threadsBefore;
    double idle = 0;
    std::map<QString, ThreadUse> threadsAfter;
    Memory memory{};

    QString debugLog() const {
        return QDir(home.path()).filePath(".cache/norvane_session_tracker/debug.log");
    }

    bool start(const QString& program, std::vector<QByteArray> environment) {
        environment.push_back("HOME=" + QFile::encodeName(home.path()));
        environment.push_back("XDG_RUNTIME_DIR=" + QFile::encodeName(runtime.path()));
        const QByteArray log = QFile::encodeName(home.filePath("output.log"));
        const int out = open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid = bench::spawn({program}, -1, out, out, bench::environmentWith(environment));
        close(out);
        return pid > 0;
    }

    // Until its first pass reached the log file and Qt's painting threads are gone.
    bool settle(QDeadlineTimer patience, bool application) {
        while (application && !QFile::exists(debugLog()) && alive(pid) && !patience.hasExpired()) {
            QThread::msleep(10);
        }
        while (threadUse(pid).count(QStringLiteral("Thread (pooled)")) && alive(pid) &&
               !patience.hasExpired()) {
            QThread::msleep(100);
        }
        return alive(pid) && (!application || QFile::exists(debugLog()));
    }

    void begin() {
        startUp = processCpuSeconds(pid);
        threadsBefore = threadUse(pid);
    }

    void end() {
        idle = processCpuSeconds(pid) - startUp;
        threadsAfter = threadUse(pid);
        memory = memoryOf(pid);
    }

    void note(int seconds) const {
        std::fprintf(stderr,
                     "%s: %.2f ms CPU in %d s (start-up %.1f ms before); by thread, CPU and "
                     "wake-ups:",
                     qPrintable(name), idle * 1e3, seconds, startUp * 1e3);
        for (const auto& [thread, after] : threadsAfter) {
            const auto found = threadsBefore.find(thread);
            const ThreadUse before = found == threadsBefore.end() ? ThreadUse{} : found->second;
            std::fprintf(stderr, "  %s %.2f ms %ld", qPrintable(thread),
                         (after.cpu - before.cpu) * 1e3, after.sleeps - before.sleeps);
        }
        std::fprintf(stderr, "\n");
    }
};

// Hands values to a thread that sleeps until one comes or the time is up. The poster notifies
// after unlocking, so the woken thread does not wait for the lock at once.
template <typename Value>
class Mailbox {
public:
    void post(Value value) {
        {
            std::lock_guard lock(mutex_);
            values_.push_back(std::move(value));
        }
        wake_.notify_one();
    }

    // The next value; none when `until` came first.
    std::optional<Value> take(std::chrono::steady_clock::time_point until) {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_until(lock, until, [this] { return !values_.empty(); })) {
            return std::nullopt;
        }
        Value value = std::move(values_.front());
        values_.pop_front();
        return value;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Value> values_;
};

// Seconds of CPU time, by wake-up.
struct Alone {
    double passes = 0;
    double polls = 0;
    double log = 0;
    double main = 0;
    double total() const { return passes + polls + log + main; }
};

// The calling thread set up as the application's queue of that name is (its priority).
void likeQueue(const QString& label, platform::QualityOfService qos) {
    platform::setUpQueueThread(label, qos);
}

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

struct Publication {
    DetectorStatus status;
    QDateTime finished;
};

// The wake-ups the application's work asks for over `seconds`, each on a thread of its own, at
// the application's rhythm and priorities and over the document and home the application reads:
// what doing only this work costs, waking up for it included.
Alone runAlone(const QString& document, const QString& home, int seconds) {
    sim::DesktopDocumentSource source(document, {});
    sim::SimulatedDesktop desktop(
        sim::SimulatedDesktop::SnapshotProvider([&source] { return source.snapshot(); }),
        sim::SimulatedDesktop::Records::none);
    platform::LinuxFiles files;
    platform::ThreadDispatcher clock;
    const DetectionPorts ports{desktop, desktop,       desktop,
                               desktop, clock.clock(), platform::windowsApp()};
    source.current();  // the application read the document before the stretch, too
    const QByteArray logPath = QFile::encodeName(home + "/alone-debug.log");
    const int logFile = open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    const auto begin = std::chrono::steady_clock::now();
    const auto end = begin + std::chrono::seconds(seconds);
    Mailbox<QStringList> toLog;
    Mailbox<Publication> toMain;
    Alone alone;
    std::thread passes([&] {
        likeQueue(SessionMonitor::queueLabel(), platform::QualityOfService::utility);
        alone.passes = everyInterval(begin, seconds / passInterval, passInterval, [&] {
            DebugCollector collector;
            DetectorStatus status = detectSessions(ports, &collector);
            if (!status.sessionList() || status.sessionList()->size() != 2) {
                std::fprintf(stderr, "the document does not show two sessions\n");
                std::abort();
            }
            toLog.post(collector.take());
            toMain.post({std::move(status), clock.clock().wallNow()});
        });
    });
    std::thread polls([&] {
        likeQueue(PermissionsService::queueLabel(), platform::QualityOfService::utility);
        alone.polls = everyInterval(begin, seconds / pollInterval, pollInterval, [&] {
            if (!desktop.isProcessTrusted() || !checkAppleEventsPermission(desktop)) {
                std::abort();
            }
        });
    });
    // The debug log's queue: the retained lines, and the same lines at the end of its file.
    std::thread log([&] {
        likeQueue(QStringLiteral("com.norvane.mactoolkit.debug-log"),
                  platform::QualityOfService::unspecified);
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::deque<QString> buffer;
        while (auto lines = toLog.take(end)) {
            buffer.insert(buffer.end(), lines->begin(), lines->end());
            while (buffer.size() > std::size_t(logLines)) {
                buffer.pop_front();
            }
            const QByteArray text = lines->join('\n').toUtf8() + '\n';
            if (write(logFile, text.constData(), std::size_t(text.size())) < 0) {
                std::abort();
            }
        }
        alone.log = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
    });
    // The main thread: each pass's publication, and the window's refresh every 5 s on its own
    // clock (half a period after the passes, as a window opened at another moment would be).
    std::thread main([&] {
        const double before = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::optional<DetectorStatus> shown;
        QDateTime lastUpdated;
        auto refresh = begin + std::chrono::milliseconds(refreshInterval * 500);
        while (refresh < end) {
            if (auto publication = toMain.take(refresh)) {
                if (shown != publication->status) {
                    shown = std::move(publication->status);
                }
                lastUpdated = publication->finished;
                continue;
            }
            if (refreshedDesktopReports(files, defaultReportSortOrder()).recent.size() != 0) {
                std::abort();  // the fresh home has no reports
            }
            refresh += std::chrono::seconds(refreshInterval);
        }
        alone.main = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
    });
    passes.join();
    polls.join();
    log.join();
    main.join();
    close(logFile);
    return alone;
}

// The client's windows: two connections, each a process of its own named like the client.
struct Clients {
    bench::Child processes[2];
    std::unique_ptr<bench::WindowMaker> windows;
};

bool startClients(Clients& clients, const QByteArray& display, const QString& folder) {
    const QString exe = QDir(folder).filePath(QStringLiteral("xfreerdp"));
    if (!QFile::copy(QStandardPaths::findExecutable("sleep"), exe)) {
        return false;
    }
    clients.windows = std::make_unique<bench::WindowMaker>(display);
    if (!clients.windows->ok()) {
        return false;
    }
    const char* titles[] = {"FreeRDP: office-pc", "FreeRDP: lab-workstation"};
    for (int i = 0; i < 2; ++i) {
        clients.processes[i] = bench::Child(bench::spawn({exe, "3600"}, -1, -1));
        clients.windows->make(clients.processes[i].pid(), titles[i]);
    }
    return clients.windows->mapAll();
}

// The accessibility switch on, as a desktop's settings turn it on.
bool switchAccessibilityOn(const QByteArray& busAddress) {
    auto bus = QDBusConnection::connectToBus(QString::fromLatin1(busAddress), "bench");
    bool on = false;
    for (int i = 0; i < 500 && !on; ++i) {
        if (bus.interface() && bus.interface()->isServiceRegistered("org.a11y.Bus")) {
            const platform::AccessibilityBus a11y(bus);
            on = a11y.enable() && a11y.isEnabled();
        }
        if (!on) {
            QThread::msleep(20);
        }
    }
    QDBusConnection::disconnectFromBus("bench");
    return on;
}

int fail(const char* what) {
    std::printf("idle cost  %s  FAIL\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, QString(argv[1]).toInt()) : 60;
    const QByteArray document = QByteArray(NMT_SOURCE_DIR "/examples/two-sessions.json");
    QTemporaryDir scratch;

    bench::XSession session;
    if (!session.start(true)) {
        return fail(session.problem.constData());
    }
    Clients clients;
    if (!startClients(clients, session.display, scratch.path())) {
        return fail("the client windows were not managed");
    }
    if (!switchAccessibilityOn(session.busAddress)) {
        return fail("the accessibility bus did not switch on");
    }

    // A bus that is not there (unset, libdbus would launch one): no tray item on the desktop of
    // whoever runs this.
    const QByteArray noBus =
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + QFile::encodeName(scratch.filePath("none"));
    const std::vector<QByteArray> offscreen{"QT_QPA_PLATFORM=offscreen", "DISPLAY", noBus,
                                            "NORVANE_DESKTOP_DOCUMENT=" + document};
    const std::vector<QByteArray> onX11{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + session.display,
                                        "DBUS_SESSION_BUS_ADDRESS=" + session.busAddress};
    auto with = [](std::vector<QByteArray> base, const QByteArray& more) {
        base.push_back(more);
        return base;
    };

    Program simulated{"application, simulated desktop, offscreen"};
    Program simulatedX11{"application, simulated desktop, on X11"};
    Program x11{"application, X11 desktop with two client windows"};
    Program minimal{"minimal Qt program, offscreen"};
    const QString binary = QStringLiteral(NMT_APP_BINARY);
    if (!simulated.start(binary, offscreen) ||
        !simulatedX11.start(binary, with(onX11, "NORVANE_DESKTOP_DOCUMENT=" + document)) ||
        !x11.start(binary, with(onX11, "NORVANE_DESKTOP_DOCUMENT")) ||
        !minimal.start(QStringLiteral(NMT_MINIMAL_BINARY), offscreen)) {
        return fail("could not start the programs");
    }
    Program* programs[] = {&simulated, &simulatedX11, &x11, &minimal};
    auto stopAll = [&] {
        for (Program* p : programs) {
            stop(p->pid);
        }
    };
    const QDeadlineTimer patience(90000);
    for (Program* p : programs) {
        if (!p->settle(patience, p != &minimal)) {
            stopAll();
            return fail("a program did not start (see its output.log)");
        }
    }
    QThread::sleep(1);
    for (Program* p : programs) {
        p->begin();
    }
    // The stretch: the applications left alone, and the same work alone beside them.
    const Alone alone = runAlone(QString::fromUtf8(document), scratch.path(), seconds);
    for (Program* p : programs) {
        p->end();
    }
    bool stayed = true;
    for (Program* p : programs) {
        stayed = stayed && alive(p->pid);
    }
    stopAll();
    if (!stayed) {
        return fail("a program ended during the stretch");
    }

    for (Program* p : programs) {
        p->note(seconds);
    }
    std::fprintf(stderr,
                 "alone: %d passes %.2f ms, %d polls %.2f ms, the log's %d wake-ups %.2f ms, the "
                 "main thread's %d publications and %d refreshes %.2f ms; total %.2f ms\n",
                 seconds / passInterval, alone.passes * 1e3, seconds / pollInterval,
                 alone.polls * 1e3, seconds / passInterval, alone.log * 1e3, seconds / passInterval,
                 seconds / refreshInterval, alone.main * 1e3, alone.total() * 1e3);
    std::fprintf(stderr,
                 "resident memory: application %ld kB (peak %ld kB), minimal Qt program %ld kB "
                 "(peak %ld kB)\n",
                 simulated.memory.rss, simulated.memory.hwm, minimal.memory.rss,
                 minimal.memory.hwm);
    bool pass = bench::printFigure(
        "idle CPU / its passes, polls, publications, refreshes and log "
        "alone",
        simulated.idle / alone.total(), 1.2);
    pass = bench::printFigure(
               "idle on X11 with two client windows and the accessibility bus / "
               "idle on the simulated desktop",
               x11.idle / simulatedX11.idle, 1.5) &&
           pass;
    std::printf(
        "idle resident memory / minimal Qt program  ratio %.2f  (no bar: %ld kB, peak %ld kB, "
        "against %ld kB)  INFO\n",
        double(simulated.memory.rss) / double(minimal.memory.rss), simulated.memory.rss,
        simulated.memory.hwm, minimal.memory.rss);
    return pass ? 0 : 1;
}
