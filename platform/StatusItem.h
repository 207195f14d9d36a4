#pragma once

// The status item: the application's entry in the menu bar (or, on Linux, the tray), with its
// label, tooltip and pull-down menu. What it shows is decided by the caller; how it is drawn is the
// platform's.

#include <QColor>
#include <QKeySequence>
#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace nmt::platform {

// The platform's symbols for "permission missing" and "idle", and the one beside a minimised
// session in the menu.
enum class StatusSymbol { warning, window, minimized };

// A symbol, or text such as "1● Office PC".
using StatusLabel = std::variant<StatusSymbol, QString>;

// The application's drawing of a symbol, filled with `color`, `side` pixels square: for a
// platform that draws the item itself rather than showing a symbol of its own.
using SymbolDrawing = std::function<QPixmap(StatusSymbol symbol, const QColor& color, int side)>;

namespace status_menu {
// Inert: shown, never chosen.
struct Text {
    QString text;
};
struct Action {
    QString text;
    std::function<void()> triggered;
    QKeySequence shortcut;                       // empty for none
    std::optional<bool> checked = std::nullopt;  // a check mark shown or not; none for a plain item
    std::optional<StatusSymbol> marker = std::nullopt;  // shown beside the text; none for none
};
struct Separator {};
using Entry = std::variant<Text, Action, Separator>;
}  // namespace status_menu

class StatusItemPort {
public:
    virtual ~StatusItemPort() = default;
    virtual void setLabel(const StatusLabel& label, const QString& toolTip) = 0;
    // Replaces the whole menu; text is shown verbatim.
    virtual void setMenu(std::vector<status_menu::Entry> entries) = 0;
    virtual void show() = 0;
    // Whether the desktop has a place for the item at all.
    virtual bool isAvailable() const = 0;
    // Given once, before the first label; platforms with symbols of their own ignore it.
    virtual void setSymbolDrawing(SymbolDrawing drawing) { (void)drawing; }
};

}  // namespace nmt::platform
