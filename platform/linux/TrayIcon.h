#pragma once

// The status label drawn for a tray, which shows only a square icon: the warning triangle, the
// window, or the session count. The whole label text goes into the tooltip. Each size is drawn
// when the tray first asks for it.

#include "platform/StatusItem.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPalette>

namespace nmt::platform {

// The symbols take the colour of the panel's text from `palette` (the theme's, which trays
// follow), with a thin rim of the opposite tone; the count is white on a filled blue badge,
// which reads on light and dark panels alike.
// The symbols are the application's drawings (`drawing`).
QIcon trayIconFor(const StatusLabel& label, const SymbolDrawing& drawing,
                  const QPalette& palette = QGuiApplication::palette());

}  // namespace nmt::platform
