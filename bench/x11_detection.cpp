// A detection pass over the X11 adapters on a private Xvfb under openbox, against `wmctrl -lpG`
// listing the same windows, the fastest of alternating runs of each: with 100 client windows,
// and with 10 client windows among 1,500 other processes (the pass must not cost more the more
// processes the system runs).

#include "Figure.h"
#include "XSession.h"

#include "platform/linux/x11/X11Desktop.h"
#include "platform/linux/x11/X11Display.h"
#include "session/DetectSessions.h"
#include "support/ManualDispatcher.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace nmt;

namespace {

const QString clientProgram = QStringLiteral("nmt-bench-client");
constexpr int rounds = 20;

// The pass's time over wmctrl's, with `windows` windows of the client on screen; false when the
// pass did not find them all.
bool measure(const QByteArray& display, const QString& exe, int windows, int otherProcesses,
             const char* figure) {
    bench::Child client(bench::spawn({exe, "600"}, -1, -1));
    bench::WindowMaker maker(display);
    if (!maker.ok()) {
        std::printf("%s  no X server  FAIL\n", figure);
        return false;
    }
    for (int i = 0; i < windows; ++i) {
        maker.make(client.pid(), "Session " + QByteArray::number(i));
    }
    if (!maker.mapAll()) {
        std::printf("%s  openbox did not manage the windows  FAIL\n", figure);
        return false;
    }
    // Other programs' processes, as a busy desktop runs.
    std::vector<bench::Child> others;
    const QString sleep = QStandardPaths::findExecutable("sleep");
    for (int i = 0; i < otherProcesses; ++i) {
        others.emplace_back(bench::spawn({sleep, "600"}, -1, -1));
    }

    platform::x11::X11Desktop desktop(platform::x11::X11Display::open(display),
                                      {{clientProgram}, [] { return true; }, {}, {}});
    testing::ManualDispatcher clock;
    platform::RemoteClient remote;
    remote.lookup = platform::Executables{{clientProgram}};
    remote.displayName = clientProgram;
    const DetectionPorts ports{desktop, desktop, desktop, desktop, clock, remote};
    std::size_t sessions = 0;
    auto pass = [&] {
        DebugCollector collector;
        const auto status = detectSessions(ports, &collector);
        const auto* list = status.sessionList();
        sessions = list ? list->size() : 0;
    };
    const int null = bench::devNull();
    auto wmctrl = [&] {
        bench::wait(bench::spawn({QStandardPaths::findExecutable("wmctrl"), "-lpG"}, -1, null));
    };
    double passTime = 1e9;
    double wmctrlTime = 1e9;
    for (int round = 0; round < rounds; ++round) {
        wmctrlTime = std::min(wmctrlTime, bench::bestOf(1, wmctrl));
        passTime = std::min(passTime, bench::bestOf(1, pass));
    }
    close(null);
    if (sessions != std::size_t(windows)) {
        std::printf("%s  found %zu sessions, not %d  FAIL\n", figure, sessions, windows);
        return false;
    }
    std::fprintf(stderr, "%d windows, %d other processes: pass %.2f ms, wmctrl -lpG %.2f ms\n",
                 windows, otherProcesses, passTime * 1e3, wmctrlTime * 1e3);
    return bench::printFigure(figure, passTime / wmctrlTime, 0.5);
}

}  // namespace

int main() {
    if (QStandardPaths::findExecutable("wmctrl").isEmpty()) {
        std::printf("x11 detection pass  wmctrl is not installed  FAIL\n");
        return 1;
    }
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    bench::XSession session;
    if (!session.start(false)) {
        std::printf("x11 detection pass  %s  FAIL\n", session.problem.constData());
        return 1;
    }
    const QString exe = dir.filePath(clientProgram);
    QFile::copy(QStandardPaths::findExecutable("sleep"), exe);

    bool pass =
        measure(session.display, exe, 100, 0, "x11 detection pass, 100 windows, vs wmctrl -lpG");
    pass = measure(session.display, exe, 10, 1500,
                   "X11 pass, 10 windows, 1,500 other processes / wmctrl -lpG") &&
           pass;
    return pass ? 0 : 1;
}
