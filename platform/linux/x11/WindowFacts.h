#pragma once

// What the window manager tells about one managed window, and how it reads as the ports' values:
// a window-server dictionary keyed as WindowList.h keys them, and Accessibility attributes. Free
// of xcb so that the decoding can be tested with plain values.

#include "platform/Accessibility.h"
#include "platform/PropertyValue.h"
#include "platform/WindowList.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace nmt::platform::x11 {

// The window's purpose, from _NET_WM_WINDOW_TYPE.
enum class WindowKind {
    normal,
    dialog,
    utility,
    dock,
    desktop,
    menu,
    tooltip,
    notification,
    splash
};

struct X11Window {
    std::uint32_t id = 0;
    std::optional<std::int32_t> pid;  // _NET_WM_PID
    std::optional<QString> title;     // _NET_WM_NAME, else WM_NAME
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool hidden = false;  // _NET_WM_STATE_HIDDEN: minimised, or on no visible desktop
    bool above = false;   // _NET_WM_STATE_ABOVE
    bool below = false;   // _NET_WM_STATE_BELOW
    WindowKind kind = WindowKind::normal;
    std::optional<std::uint32_t> transientFor = {};  // WM_TRANSIENT_FOR: kept above that window
    bool operator==(const X11Window&) const = default;
};

// The atoms the decoding tells apart; the connection fills them in from the server.
struct EwmhAtoms {
    std::uint32_t typeNormal = 0, typeDialog = 0, typeUtility = 0, typeToolbar = 0, typeDock = 0,
                  typeDesktop = 0, typeMenu = 0, typeDropdownMenu = 0, typePopupMenu = 0,
                  typeTooltip = 0, typeNotification = 0, typeSplash = 0, typeCombo = 0, typeDnd = 0;
    std::uint32_t stateHidden = 0, stateAbove = 0, stateBelow = 0;
};

// A text property's bytes: UTF-8 when the property's type says so, otherwise Latin-1 (STRING).
// Trailing NULs (some clients count the terminator) are dropped.
QString decodeTextProperty(const QByteArray& bytes, bool utf8);

// A title property as read from the server, at most maxTitleBytes of it (`cut`: the property
// holds more): decoded as above, without a character the cut split, and capped (TitleCap.h).
QString decodeTitleProperty(const QByteArray& bytes, bool utf8, bool cut);

// _NET_WM_NAME wins when the window has it; an absent answer means the window has no title.
std::optional<QString> windowTitle(const std::optional<QString>& netWmName,
                                   const std::optional<QString>& wmName);

// The first type the list names that is known (the list is in order of preference); a window
// without a known type is normal.
WindowKind windowKind(const std::vector<std::uint32_t>& types, const EwmhAtoms& atoms);

// Sets hidden, above and below from _NET_WM_STATE.
void applyStates(X11Window& window, const std::vector<std::uint32_t>& states,
                 const EwmhAtoms& atoms);

// The window level as the other edition's window server numbers them: 0 for ordinary windows,
// 3 for floating ones, 20 for docks and panels, and so on.
std::int64_t windowLayer(const X11Window& window);

// One entry of the window list (owner pid only when the window names it).
PropertyDict windowInfoEntry(const X11Window& window);

// Whether a client's window can be a session: an ordinary top-level window. Dialogs, menus,
// panels and windows kept above another one (a main window's dialogs) never are, whatever their
// titles say.
bool isSessionCandidate(const X11Window& window);

// What the Accessibility interface answers for the window's attribute: AXTitle, AXSubrole,
// AXSize, AXMinimized, AXRole.
AXCopyResult windowAttribute(const X11Window& window, const QString& attribute);

}  // namespace nmt::platform::x11
