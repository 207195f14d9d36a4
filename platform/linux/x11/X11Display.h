#pragma once

// One connection to the X server and its window manager (EWMH through xcb-ewmh and
// xcb-icccm). Every call may come from any thread; they take turns. A broken connection is
// made again on the next call.

#include "platform/linux/x11/WindowFacts.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nmt::platform::x11 {

class X11Display {
public:
    // Absent when no X server answers on `name` (empty: $DISPLAY).
    static std::unique_ptr<X11Display> open(const QByteArray& name = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // The managed windows in _NET_CLIENT_LIST order, or bottom to top when `stacking`; absent
    // when the window manager keeps no list or the server is gone. All requests go out before
    // the first answer is awaited. Positions (x, y) are read only when asked for.
    enum class Order { mapping, stacking };
    enum class Position { skipped, read };
    std::optional<std::vector<X11Window>> clientWindows(Order order,
                                                        Position position = Position::skipped);

    // Asks the window manager, as a pager would, to show the window's desktop, activate the
    // window and put it on top.
    bool activate(std::uint32_t window);

private:
    struct Connection;
    explicit X11Display(QByteArray name, std::unique_ptr<Connection> connection);
    Connection* connected();  // with mutex_ held
    static std::uint32_t serverTime(Connection& connection);

    const QByteArray name_;
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace nmt::platform::x11
