#pragma once

// The look shared by the main window's sections: the brand colour, the text styles, the secondary
// colour and the corner radius of framed areas.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace nmt::ui {

// sRGB 25/255, 114/255, 245/255.
const QColor& brandBlue();

inline constexpr int sectionSpacing = 16;
inline constexpr int windowPadding = 20;
inline constexpr int stackSpacing = 8;
inline constexpr int framedCornerRadius = 6;

enum class TextStyle { title2, headline, body, caption };

// The application font scaled and weighted for the style.
QFont styledFont(TextStyle style);
// The body style with the monospaced design.
QFont monospacedBodyFont();
// The colour of secondary text and icons, from the widget's palette.
QColor secondaryColor(const QWidget& widget);

// A section heading: the headline style in brandBlue.
QLabel* sectionHeading(const QString& text, QWidget* parent = nullptr);
// Text in the secondary colour.
void makeSecondary(QLabel& label);

}  // namespace nmt::ui
