#pragma once

// The menu-bar item's menu as plain entries: the session section for the status, a separator,
// "Open Toolkit Window", "Start at Login" and "Quit".

#include "session/DetectorStatus.h"

#include <QIcon>
#include <QKeySequence>
#include <QPalette>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace nmt::ui {

namespace menu {
// Inert text.
struct Text {
    QString text;
    bool operator==(const Text&) const = default;
};
// Focuses the session as it was when the menu was built; a minimised one carries the marker.
struct Session {
    QString text;
    SessionInfo session;
    bool operator==(const Session&) const = default;
};
struct Separator {
    bool operator==(const Separator&) const = default;
};
struct OpenWindow {
    bool operator==(const OpenWindow&) const = default;
};
// Turns starting with the user's session on or off; the check mark shows the state.
struct StartAtLogin {
    bool checked;
    bool operator==(const StartAtLogin&) const = default;
};
struct Quit {
    bool operator==(const Quit&) const = default;
};
using Entry = std::variant<Text, Session, Separator, OpenWindow, StartAtLogin, Quit>;
}  // namespace menu

// `clientName` is the tracked client's, as the trace lines name it. "Start at Login" is offered
// where the platform can start the application at login, with its state.
std::vector<menu::Entry> menuEntries(const DetectorStatus& status, const QString& clientName,
                                     std::optional<bool> startAtLogin = std::nullopt);

// Beside a minimised session's title (which stays as detected): the marker's words, for the
// tooltip and assistive technologies, and its drawing.
inline const QString minimizedMarkerText = QStringLiteral("Minimised");
QIcon minimizedMarker(const QPalette& palette);

inline const QString openWindowText = QStringLiteral("Open Toolkit Window");
inline const QString startAtLoginText = QStringLiteral("Start at Login");
inline const QString quitText = QStringLiteral("Quit");
// Command-Q on macOS (Qt's Ctrl is the Command key there), Ctrl+Q elsewhere: the desktop's
// standard Quit key is not defined everywhere.
inline QKeySequence quitShortcut() {
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}

}  // namespace nmt::ui
