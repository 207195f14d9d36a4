#include "platform/linux/x11/X11Display.h"

#include "platform/TitleCap.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <poll.h>

namespace nmt::platform::x11 {

struct X11Display::Connection {
    xcb_ewmh_connection_t ewmh{};
    int screen = 0;
    xcb_window_t root = 0;
    xcb_window_t timeWindow = XCB_NONE;  // ours, made when the time is first asked for
    EwmhAtoms atoms;

    ~Connection() {
        xcb_connection_t* c = ewmh.connection;
        xcb_ewmh_connection_wipe(&ewmh);
        if (c) {
            xcb_disconnect(c);
        }
    }

    static std::unique_ptr<Connection> make(const QByteArray& name) {
        int screen = 0;
        xcb_connection_t* c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screen);
        if (!c || xcb_connection_has_error(c)) {
            if (c) {
                xcb_disconnect(c);
            }
            return nullptr;
        }
        auto connection = std::make_unique<Connection>();
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &connection->ewmh);
        if (!cookies || !xcb_ewmh_init_atoms_replies(&connection->ewmh, cookies, nullptr)) {
            // init_atoms_replies frees the cookies and wipes what it had made on failure.
            connection->ewmh = {};
            xcb_disconnect(c);
            return nullptr;
        }
        connection->screen = screen;
        if (screen < 0 || screen >= connection->ewmh.nb_screens) {
            return nullptr;
        }
        connection->root = connection->ewmh.screens[screen]->root;
        const xcb_ewmh_connection_t& e = connection->ewmh;
        connection->atoms = {
            e._NET_WM_WINDOW_TYPE_NORMAL,
            e._NET_WM_WINDOW_TYPE_DIALOG,
            e._NET_WM_WINDOW_TYPE_UTILITY,
            e._NET_WM_WINDOW_TYPE_TOOLBAR,
            e._NET_WM_WINDOW_TYPE_DOCK,
            e._NET_WM_WINDOW_TYPE_DESKTOP,
            e._NET_WM_WINDOW_TYPE_MENU,
            e._NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
            e._NET_WM_WINDOW_TYPE_POPUP_MENU,
            e._NET_WM_WINDOW_TYPE_TOOLTIP,
            e._NET_WM_WINDOW_TYPE_NOTIFICATION,
            e._NET_WM_WINDOW_TYPE_SPLASH,
            e._NET_WM_WINDOW_TYPE_COMBO,
            e._NET_WM_WINDOW_TYPE_DND,
            e._NET_WM_STATE_HIDDEN,
            e._NET_WM_STATE_ABOVE,
            e._NET_WM_STATE_BELOW,
        };
        return connection;
    }

    xcb_connection_t* c() const { return ewmh.connection; }
};

namespace {

// _NET_WM_DESKTOP of a window shown on every desktop.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
// How long the server may take to report its time before the request goes without one.
constexpr int serverTimeWaitMs = 250;

std::vector<std::uint32_t> atomsOf(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie,
                                   std::uint8_t (*reply)(xcb_ewmh_connection_t*,
                                                         xcb_get_property_cookie_t,
                                                         xcb_ewmh_get_atoms_reply_t*,
                                                         xcb_generic_error_t**)) {
    xcb_ewmh_get_atoms_reply_t atoms;
    if (!reply(ewmh, cookie, &atoms, nullptr)) {
        return {};
    }
    std::vector<std::uint32_t> result(atoms.atoms, atoms.atoms + atoms.atoms_len);
    xcb_ewmh_get_atoms_reply_wipe(&atoms);
    return result;
}

// A text property of format 8, at most maxTitleBytes of it; absent when the window has none of
// the type asked for (any type for XCB_GET_PROPERTY_TYPE_ANY).
struct TextProperty {
    QByteArray bytes;
    bool cut = false;
    xcb_atom_t type = XCB_NONE;
};

xcb_get_property_cookie_t titleRequest(xcb_connection_t* c, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type) {
    // The length is counted in 32-bit units: a title of megabytes is never fetched whole.
    return xcb_get_property(c, 0, window, property, type, 0, std::uint32_t(maxTitleBytes / 4));
}

std::optional<TextProperty> textProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie,
                                         xcb_atom_t wanted) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) {
        return std::nullopt;
    }
    std::optional<TextProperty> text;
    if (reply->type != XCB_NONE && reply->format == 8 &&
        (wanted == XCB_GET_PROPERTY_TYPE_ANY || reply->type == wanted)) {
        const int length = xcb_get_property_value_length(reply);
        text = TextProperty{QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                       std::max(length, 0)),
                            reply->bytes_after > 0, reply->type};
    }
    std::free(reply);
    return text;
}

struct WindowCookies {
    xcb_get_property_cookie_t pid, netName, wmName, state, type, transientFor;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};

}  // namespace

// The server's current time, as a pager stamps its requests with (window managers weigh an
// activation by its time; CurrentTime reads as a request from long ago): a property change on a
// small window of our own, whose notification carries the time. CurrentTime when the server
// does not answer in time.
xcb_timestamp_t X11Display::serverTime(Connection& connection) {
    xcb_connection_t* c = connection.c();
    if (connection.timeWindow == XCB_NONE) {
        connection.timeWindow = xcb_generate_id(c);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, connection.timeWindow, connection.root, -1, -1,
                          1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &events);
    }
    // Appending nothing changes nothing, and is still reported with the time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, connection.timeWindow, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    if (xcb_flush(c) <= 0) {
        return XCB_CURRENT_TIME;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(serverTimeWaitMs);
    while (!xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool ours = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                              reinterpret_cast<xcb_property_notify_event_t*>(event)->window ==
                                  connection.timeWindow;
            const xcb_timestamp_t time =
                ours ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (ours) {
                return time;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&ready, 1, int(left.count()));
    }
    return XCB_CURRENT_TIME;
}

X11Display::X11Display(QByteArray name, std::unique_ptr<Connection> connection)
    : name_(std::move(name)), connection_(std::move(connection)) {}

X11Display::~X11Display() = default;

std::unique_ptr<X11Display> X11Display::open(const QByteArray& name) {
    auto connection = Connection::make(name);
    if (!connection) {
        return nullptr;
    }
    return std::unique_ptr<X11Display>(new X11Display(name, std::move(connection)));
}

X11Display::Connection* X11Display::connected() {
    if (connection_ && xcb_connection_has_error(connection_->c())) {
        connection_.reset();
    }
    if (!connection_) {
        connection_ = Connection::make(name_);
    }
    return connection_.get();
}

std::optional<std::vector<X11Window>> X11Display::clientWindows(Order order, Position position) {
    const bool stacking = order == Order::stacking;
    const bool withPosition = position == Position::read;
    std::lock_guard lock(mutex_);
    Connection* connection = connected();
    if (!connection) {
        return std::nullopt;
    }
    xcb_ewmh_connection_t* ewmh = &connection->ewmh;
    xcb_connection_t* c = connection->c();

    xcb_ewmh_get_windows_reply_t list;
    const bool listed =
        stacking
            ? xcb_ewmh_get_client_list_stacking_reply(
                  ewmh, xcb_ewmh_get_client_list_stacking(ewmh, connection->screen), &list, nullptr)
            : xcb_ewmh_get_client_list_reply(
                  ewmh, xcb_ewmh_get_client_list(ewmh, connection->screen), &list, nullptr);
    if (!listed) {
        return std::nullopt;
    }
    const std::vector<xcb_window_t> ids(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);

    std::vector<WindowCookies> cookies;
    cookies.reserve(ids.size());
    for (const xcb_window_t id : ids) {
        cookies.push_back({xcb_ewmh_get_wm_pid(ewmh, id),
                           titleRequest(c, id, ewmh->_NET_WM_NAME, ewmh->UTF8_STRING),
                           titleRequest(c, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY),
                           xcb_ewmh_get_wm_state(ewmh, id), xcb_ewmh_get_wm_window_type(ewmh, id),
                           xcb_icccm_get_wm_transient_for(c, id), xcb_get_geometry(c, id),
                           withPosition ? xcb_translate_coordinates(c, id, connection->root, 0, 0)
                                        : xcb_translate_coordinates_cookie_t{0}});
    }

    std::vector<X11Window> windows;
    windows.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const WindowCookies& k = cookies[i];
        X11Window window;
        window.id = ids[i];

        std::uint32_t pid = 0;
        if (xcb_ewmh_get_wm_pid_reply(ewmh, k.pid, &pid, nullptr) && pid > 0 &&
            pid <= std::uint32_t(INT32_MAX)) {
            window.pid = std::int32_t(pid);
        }

        std::optional<QString> netName;
        if (auto text = textProperty(c, k.netName, ewmh->UTF8_STRING)) {
            netName = decodeTitleProperty(text->bytes, true, text->cut);
        }
        std::optional<QString> wmName;
        if (auto text = textProperty(c, k.wmName, XCB_GET_PROPERTY_TYPE_ANY)) {
            wmName = decodeTitleProperty(text->bytes, text->type == ewmh->UTF8_STRING, text->cut);
        }
        window.title = windowTitle(netName, wmName);

        applyStates(window, atomsOf(ewmh, k.state, xcb_ewmh_get_wm_state_reply), connection->atoms);
        window.kind =
            windowKind(atomsOf(ewmh, k.type, xcb_ewmh_get_wm_window_type_reply), connection->atoms);
        xcb_window_t owner = XCB_NONE;
        if (xcb_icccm_get_wm_transient_for_reply(c, k.transientFor, &owner, nullptr) &&
            owner != XCB_NONE) {
            window.transientFor = owner;
        }

        if (xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, k.geometry, nullptr)) {
            window.width = geometry->width;
            window.height = geometry->height;
            std::free(geometry);
        }
        if (xcb_translate_coordinates_reply_t* origin =
                withPosition ? xcb_translate_coordinates_reply(c, k.origin, nullptr) : nullptr) {
            window.x = origin->dst_x;
            window.y = origin->dst_y;
            std::free(origin);
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

bool X11Display::activate(std::uint32_t window) {
    std::lock_guard lock(mutex_);
    Connection* connection = connected();
    if (!connection) {
        return false;
    }
    xcb_ewmh_connection_t* ewmh = &connection->ewmh;
    const xcb_timestamp_t now = serverTime(*connection);
    // A window manager activates a window on another desktop only once that desktop is shown
    // (openbox otherwise just marks it as wanting attention): switch there first, as a pager does.
    const auto desktopCookie = xcb_ewmh_get_wm_desktop(ewmh, window);
    const auto currentCookie = xcb_ewmh_get_current_desktop(ewmh, connection->screen);
    std::uint32_t desktop = 0;
    std::uint32_t current = 0;
    const bool placed = xcb_ewmh_get_wm_desktop_reply(ewmh, desktopCookie, &desktop, nullptr);
    const bool known = xcb_ewmh_get_current_desktop_reply(ewmh, currentCookie, &current, nullptr);
    if (placed && desktop != allDesktops && (!known || desktop != current)) {
        xcb_ewmh_request_change_current_desktop(ewmh, connection->screen, desktop, now);
    }
    xcb_ewmh_request_change_active_window(ewmh, connection->screen, window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, now, XCB_NONE);
    xcb_ewmh_request_restack_window(ewmh, connection->screen, window, XCB_NONE,
                                    XCB_STACK_MODE_ABOVE);
    return xcb_flush(connection->c()) > 0;
}

}  // namespace nmt::platform::x11
