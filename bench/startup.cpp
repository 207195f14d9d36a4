// Start-up: from starting the application (on the simulated desktop with two sessions) until the
// window manager shows its window, against the same for a minimal Qt Widgets program (an empty
// window and a tray icon), on a private Xvfb under openbox. Warm: one run of each first, then 10
// of each taking turns to go first; the figure is the median of one over the median of the other.

#include "Figure.h"
#include "XSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <vector>

using namespace nmt;

namespace {

constexpr int runs = 10;

struct Start {
    double ms = -1;     // from the start until a window of the program is mapped
    double cpuMs = -1;  // the CPU time the program had used by then
};

// Negative when no window came within 20 s.
Start timeToWindow(bench::WindowMaker& x, const QString& program,
                   const std::vector<QByteArray>& environment) {
    QElapsedTimer clock;
    clock.start();
    bench::Child child(bench::spawn({program}, -1, -1, -1, environment));
    while (!x.hasMappedWindowOf(child.pid())) {
        if (clock.elapsed() > 20000) {
            return {};
        }
        QThread::usleep(500);
    }
    Start start{double(clock.nsecsElapsed()) * 1e-6};
    clockid_t cpu;
    timespec t{};
    if (clock_getcpuclockid(child.pid(), &cpu) == 0 && clock_gettime(cpu, &t) == 0) {
        start.cpuMs = double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    }
    return start;
}

}  // namespace

int main() {
    QTemporaryDir home;
    QTemporaryDir runtime;
    qputenv("HOME", QFile::encodeName(home.path()));
    bench::XSession session;
    if (!session.start(false)) {
        std::printf("start-up  %s  FAIL\n", session.problem.constData());
        return 1;
    }
    bench::WindowMaker x(session.display);
    if (!x.ok()) {
        std::printf("start-up  no X server  FAIL\n");
        return 1;
    }
    const std::vector<QByteArray> environment = bench::environmentWith({
        "QT_QPA_PLATFORM=xcb",
        "DISPLAY=" + session.display,
        "HOME=" + QFile::encodeName(home.path()),
        "XDG_RUNTIME_DIR=" + QFile::encodeName(runtime.path()),
        // No session bus: nothing of the desktop this runs on.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + QFile::encodeName(runtime.filePath("none")),
        "NORVANE_DESKTOP_DOCUMENT=" NMT_SOURCE_DIR "/examples/two-sessions.json",
    });
    const QString application = QStringLiteral(NMT_APP_BINARY);
    const QString minimal = QStringLiteral(NMT_MINIMAL_BINARY);

    std::vector<double> applicationTimes;
    std::vector<double> minimalTimes;
    std::vector<double> applicationCpu;
    std::vector<double> minimalCpu;
    for (int run = -1; run < runs; ++run) {
        Start a;
        Start m;
        if (run % 2 == 0) {
            a = timeToWindow(x, application, environment);
            m = timeToWindow(x, minimal, environment);
        } else {
            m = timeToWindow(x, minimal, environment);
            a = timeToWindow(x, application, environment);
        }
        if (a.ms < 0 || m.ms < 0) {
            std::printf("start-up  no window within 20 s  FAIL\n");
            return 1;
        }
        if (run >= 0) {  // the first of each only warms the caches
            applicationTimes.push_back(a.ms);
            minimalTimes.push_back(m.ms);
            applicationCpu.push_back(a.cpuMs);
            minimalCpu.push_back(m.cpuMs);
        }
    }
    const double application_ = bench::median(applicationTimes);
    const double minimal_ = bench::median(minimalTimes);
    std::fprintf(stderr,
                 "to a mapped window, median of %d: application %.1f ms (%.1f ms of CPU), "
                 "minimal %.1f ms (%.1f ms of CPU)\n",
                 runs, application_, bench::median(applicationCpu), minimal_,
                 bench::median(minimalCpu));
    return bench::printFigure("start-up to a mapped window / the minimal program",
                              application_ / minimal_, 2)
               ? 0
               : 1;
}
