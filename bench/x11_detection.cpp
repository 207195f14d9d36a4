// A detection pass over the X11 adapters with 100 client windows on a private Xvfb under
// openbox, against `wmctrl -lpG` listing the same windows; the fastest of alternating runs.

#include "Figure.h"

#include "platform/linux/x11/X11Desktop.h"
#include "platform/linux/x11/X11Display.h"
#include "session/DetectSessions.h"
#include "support/ManualDispatcher.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <csignal>

using namespace nmt;

namespace {

constexpr int windowCount = 100;
const QString clientProgram = QStringLiteral("nmt-bench-client");

struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            bench::wait(pid);
        }
    }
};

// The X server's display number, written by Xvfb to `fd`.
QByteArray readDisplay(int fd) {
    QByteArray line;
    char c = 0;
    while (!line.endsWith('\n') && read(fd, &c, 1) == 1) {
        line.append(c);
    }
    return line.trimmed();
}

bool managed(platform::x11::X11Display& display, std::size_t count) {
    for (int i = 0; i < 1500; ++i) {
        if (display.clientWindows(platform::x11::X11Display::Order::mapping)
                .value_or(std::vector<platform::x11::X11Window>{})
                .size() >= count) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

}  // namespace

int main() {
    for (const char* program : {"Xvfb", "openbox", "wmctrl"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            std::printf("x11 detection pass  %s is not installed  FAIL\n", program);
            return 1;
        }
    }
    QTemporaryDir dir;
    int fds[2];
    if (pipe(fds) != 0) {
        return 1;
    }
    Child server;
    server.pid =
        bench::spawn({QStandardPaths::findExecutable("Xvfb"), "-displayfd", QString::number(fds[1]),
                      "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                     -1, -1, open("/dev/null", O_WRONLY | O_CLOEXEC));
    close(fds[1]);
    const QByteArray display = ":" + readDisplay(fds[0]);
    close(fds[0]);
    qputenv("DISPLAY", display);
    qputenv("HOME", QFile::encodeName(dir.path()));
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    Child wm;
    wm.pid =
        bench::spawn({QStandardPaths::findExecutable("openbox"), "--sm-disable"}, -1, null, null);
    const QString exe = dir.filePath(clientProgram);
    QFile::copy(QStandardPaths::findExecutable("sleep"), exe);
    Child client;
    client.pid = bench::spawn({exe, "600"}, -1, -1);

    auto x11 = platform::x11::X11Display::open(display);
    if (!x11) {
        std::printf("x11 detection pass  no X server  FAIL\n");
        return 1;
    }
    auto* port = x11.get();

    // The windows, mapped again until the window manager (which may drop early requests) has
    // taken every one.
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.constData(), &screenNumber);
    xcb_ewmh_connection_t ewmh;
    xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr);
    xcb_screen_t* screen = ewmh.screens[screenNumber];
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < windowCount; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1280, 800, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_ewmh_set_wm_pid(&ewmh, w, std::uint32_t(client.pid));
        const QByteArray title = "Session " + QByteArray::number(i);
        xcb_ewmh_set_wm_name(&ewmh, w, title.size(), title.constData());
        windows.push_back(w);
    }
    bool all = false;
    for (int attempt = 0; attempt < 20 && !all; ++attempt) {
        for (const auto w : windows) {
            xcb_map_window(c, w);
        }
        xcb_flush(c);
        all = managed(*port, windows.size());
    }
    if (!all) {
        std::printf("x11 detection pass  openbox did not manage the windows  FAIL\n");
        return 1;
    }

    platform::x11::X11Desktop desktop(std::move(x11), {{clientProgram}, [] { return true; }});
    testing::ManualDispatcher clock;
    platform::RemoteClient client;
    client.lookup = platform::Executables{{clientProgram}};
    client.displayName = clientProgram;
    const DetectionPorts ports{desktop, desktop, desktop, desktop, clock, client};
    std::size_t sessions = 0;
    auto pass = [&] {
        DebugCollector collector;
        const auto status = detectSessions(ports, &collector);
        const auto* list = status.sessionList();
        sessions = list ? list->size() : 0;
    };
    auto wmctrl = [&] {
        bench::wait(bench::spawn({QStandardPaths::findExecutable("wmctrl"), "-lpG"}, -1, null));
    };
    double passTime = 1e9;
    double wmctrlTime = 1e9;
    for (int round = 0; round < 20; ++round) {
        wmctrlTime = std::min(wmctrlTime, bench::bestOf(1, wmctrl));
        passTime = std::min(passTime, bench::bestOf(1, pass));
    }
    xcb_ewmh_connection_wipe(&ewmh);
    xcb_disconnect(c);
    close(null);
    if (sessions != std::size_t(windowCount)) {
        std::printf("x11 detection pass  found %zu sessions, not %d  FAIL\n", sessions,
                    windowCount);
        return 1;
    }
    std::fprintf(stderr, "pass %.2f ms, wmctrl -lpG %.2f ms\n", passTime * 1e3, wmctrlTime * 1e3);
    return bench::printFigure("x11 detection pass, 100 windows, vs wmctrl -lpG",
                              passTime / wmctrlTime, 0.5)
               ? 0
               : 1;
}
