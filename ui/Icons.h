#pragma once

// Our own drawings, compiled into the program. The glyphs are one-colour templates that take the
// colour they are shown in; the logo keeps its own colours.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace nmt::ui {

enum class Glyph { warning, window, info, cross, minimized };

// The glyph filled with `color`, at `size` logical pixels and the screen's pixel ratio.
QPixmap glyphPixmap(Glyph glyph, QColor color, QSize size, qreal devicePixelRatio = 1.0);
// The glyph in `color` at the usual icon sizes.
QIcon glyphIcon(Glyph glyph, QColor color);

// The logo, `height` logical pixels high, its aspect ratio kept.
QPixmap logoPixmap(int height, qreal devicePixelRatio = 1.0);
QIcon logoIcon();

}  // namespace nmt::ui
