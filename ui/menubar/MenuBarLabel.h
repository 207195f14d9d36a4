#pragma once

// What the menu-bar item shows: the warning icon while Accessibility is missing, the session
// count with the first title while sessions are open, the window icon otherwise.

#include "session/DetectorStatus.h"

#include <QString>

#include <variant>

namespace nmt::ui {

struct MenuBarLabel {
    enum class Icon { warning, window };
    std::variant<Icon, QString> content;

    bool operator==(const MenuBarLabel&) const = default;
};

MenuBarLabel menuBarLabel(bool axTrusted, const DetectorStatus& status);

// The longest title shown, in UTF-16 code units, "…" included.
inline constexpr qsizetype maxLabelTitleLength = 256;

// A title of 17 user-perceived characters or more becomes its first 15 and "…". One of fewer
// characters that still takes more than maxLabelTitleLength code units is cut to fit, with "…".
QString shortenedTitle(const QString& title);

// The count and "●": what fits into the square tray icon.
QString sessionBadge(qsizetype count);

}  // namespace nmt::ui
