#pragma once

// A private X11 desktop for the benchmarks: Xvfb under openbox, with a session bus and the
// accessibility bus launcher on it when asked, and windows that say which process they belong
// to (_NET_WM_PID), as a client's windows do. Everything ends with the objects.

#include "Figure.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <vector>

namespace nmt::bench {

// A program this benchmark started; terminated and waited for when the object goes.
class Child {
public:
    Child() = default;
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Child& operator=(Child&& other) noexcept {
        std::swap(pid_, other.pid_);
        return *this;
    }
    ~Child() { stop(); }

    pid_t pid() const { return pid_; }
    explicit operator bool() const { return pid_ > 0; }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait(pid_);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

// This process's environment with some variables replaced, added ("NAME=value") or removed
// ("NAME"), for a child.
inline std::vector<QByteArray> environmentWith(const std::vector<QByteArray>& changes) {
    std::map<QByteArray, QByteArray> variables;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        variables[entry.left(entry.indexOf('='))] = entry;
    }
    for (const QByteArray& change : changes) {
        const auto equals = change.indexOf('=');
        if (equals < 0) {
            variables.erase(change);
        } else {
            variables[change.left(equals)] = change;
        }
    }
    std::vector<QByteArray> result;
    for (auto& [name, entry] : variables) {
        result.push_back(std::move(entry));
    }
    return result;
}

// A line a child writes to `fd`, without its line feed; empty when it ends first.
inline QByteArray readLine(int fd) {
    QByteArray line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') {
        line.append(c);
    }
    return line.trimmed();
}

inline int devNull() {
    return open("/dev/null", O_RDWR | O_CLOEXEC);
}

class XSession {
public:
    // Xvfb and openbox (managing windows once this returns), and with `withBuses` a session bus
    // with the accessibility bus launcher on it. Sets DISPLAY (and DBUS_SESSION_BUS_ADDRESS) in
    // this process, for what it starts next. False, with `problem` set, when something is missing
    // or does not start.
    bool start(bool withBuses) {
        std::vector<const char*> programs{"Xvfb", "openbox"};
        if (withBuses) {
            programs.push_back("dbus-daemon");
        }
        for (const char* program : programs) {
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                problem = QByteArray(program) + " is not installed";
                return false;
            }
        }
        if (withBuses && access(launcherPath, X_OK) != 0) {
            problem = "at-spi-bus-launcher is not installed";
            return false;
        }
        const int null = devNull();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            problem = "no pipe";
            return false;
        }
        server_ = Child(
            spawn({QStandardPaths::findExecutable("Xvfb"), "-nolock", "-noreset", "-displayfd",
                   QString::number(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                  -1, null, null, {}, {fds[1]}));
        close(fds[1]);
        const QByteArray number = readLine(fds[0]);
        close(fds[0]);
        if (!server_ || number.isEmpty()) {
            problem = "Xvfb did not start";
            close(null);
            return false;
        }
        display = ":" + number;
        qputenv("DISPLAY", display);
        if (withBuses) {
            if (pipe2(fds, O_CLOEXEC) != 0) {
                problem = "no pipe";
                return false;
            }
            bus_ =
                Child(spawn({QStandardPaths::findExecutable("dbus-daemon"), "--session", "--nofork",
                             "--nopidfile", "--print-address=" + QString::number(fds[1])},
                            -1, null, null, {}, {fds[1]}));
            close(fds[1]);
            busAddress = readLine(fds[0]);
            close(fds[0]);
            if (busAddress.isEmpty()) {
                problem = "the session bus did not start";
                close(null);
                return false;
            }
            qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
            launcher_ = Child(spawn({launcherPath, "--launch-immediately"}, -1, null, null,
                                    environmentWith({"GSETTINGS_BACKEND=memory"})));
        }
        wm_ = Child(
            spawn({QStandardPaths::findExecutable("openbox"), "--sm-disable"}, -1, null, null));
        close(null);
        return waitForWindowManager();
    }

    QByteArray display;
    QByteArray busAddress;
    QByteArray problem;

private:
    // Until the window manager manages windows: one that has just started drops the map
    // requests that come while it sets up.
    bool waitForWindowManager();

    static constexpr const char* launcherPath = "/usr/libexec/at-spi-bus-launcher";
    // Declared so that the window manager and the buses end before the server.
    Child server_;
    Child bus_;
    Child launcher_;
    Child wm_;
};

// A connection that makes top-level windows for other processes; they go with it.
class WindowMaker {
public:
    explicit WindowMaker(const QByteArray& display) {
        int screenNumber = 0;
        c_ = xcb_connect(display.constData(), &screenNumber);
        if (xcb_connection_has_error(c_)) {
            return;
        }
        ok_ = xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(c_, &ewmh_), nullptr);
        screen_ = ok_ ? ewmh_.screens[screenNumber] : nullptr;
    }
    ~WindowMaker() {
        if (ok_) {
            xcb_ewmh_connection_wipe(&ewmh_);
        }
        xcb_disconnect(c_);
    }
    WindowMaker(const WindowMaker&) = delete;
    WindowMaker& operator=(const WindowMaker&) = delete;

    bool ok() const { return ok_; }

    // An unmapped window of process `pid`, named `title`.
    xcb_window_t make(pid_t pid, const QByteArray& title) {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 0, 0, 1280, 800, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        xcb_ewmh_set_wm_pid(&ewmh_, w, std::uint32_t(pid));
        xcb_ewmh_set_wm_name(&ewmh_, w, std::uint32_t(title.size()), title.constData());
        windows_.push_back(w);
        return w;
    }

    // Maps every window made, again until the window manager (which may drop early requests)
    // manages them all; false when it does not within a generous time.
    bool mapAll() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            for (const auto w : windows_) {
                xcb_map_window(c_, w);
            }
            xcb_flush(c_);
            for (int i = 0; i < 150; ++i) {
                if (allManaged()) {
                    return true;
                }
                QThread::msleep(20);
            }
        }
        return false;
    }

    // Whether the window manager manages every window made.
    bool allManaged() {
        xcb_ewmh_get_windows_reply_t list{};
        if (!xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, 0), &list,
                                            nullptr)) {
            return false;
        }
        const std::vector<xcb_window_t> managed(list.windows, list.windows + list.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&list);
        for (const auto w : windows_) {
            if (std::find(managed.begin(), managed.end(), w) == managed.end()) {
                return false;
            }
        }
        return true;
    }

    // Whether the window manager manages a viewable window of process `pid`.
    bool hasMappedWindowOf(pid_t pid) {
        xcb_ewmh_get_windows_reply_t list{};
        if (!xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, 0), &list,
                                            nullptr)) {
            return false;
        }
        bool found = false;
        for (std::uint32_t i = 0; i < list.windows_len && !found; ++i) {
            std::uint32_t owner = 0;
            if (!xcb_ewmh_get_wm_pid_reply(&ewmh_, xcb_ewmh_get_wm_pid(&ewmh_, list.windows[i]),
                                           &owner, nullptr) ||
                owner != std::uint32_t(pid)) {
                continue;
            }
            auto* attributes = xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, list.windows[i]), nullptr);
            found = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
        }
        xcb_ewmh_get_windows_reply_wipe(&list);
        return found;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    xcb_screen_t* screen_ = nullptr;
    bool ok_ = false;
    std::vector<xcb_window_t> windows_;
};

inline bool XSession::waitForWindowManager() {
    WindowMaker probe(display);
    probe.make(1, "probe");
    if (!probe.ok() || !probe.mapAll()) {
        problem = "openbox does not manage windows";
        return false;
    }
    return true;
}

}  // namespace nmt::bench
