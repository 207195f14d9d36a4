#pragma once

// The menu-bar label drawn for a tray: a square icon (the warning triangle, the window, or the
// session count with "●") and a tooltip that carries the whole label text.

#include "ui/menubar/MenuBarLabel.h"

#include <QIcon>
#include <QString>

namespace nmt::ui {

QIcon menuBarIcon(const MenuBarLabel& label);
QString menuBarToolTip(const MenuBarLabel& label);

}  // namespace nmt::ui
