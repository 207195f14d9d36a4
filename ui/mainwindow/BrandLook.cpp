#include "ui/mainwindow/BrandLook.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace nmt::ui {

const QColor& brandBlue() {
    static const QColor color = QColor::fromRgbF(25 / 255.0f, 114 / 255.0f, 245 / 255.0f, 1.0f);
    return color;
}

QFont styledFont(TextStyle style) {
    QFont font = QApplication::font();
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    // The ratios of the desktop's text styles to its body text (17, 13 and 10 against 13).
    switch (style) {
        case TextStyle::title2:
            font.setPointSizeF(base * 17.0 / 13.0);
            break;
        case TextStyle::headline:
            font.setWeight(QFont::DemiBold);
            break;
        case TextStyle::body:
            break;
        case TextStyle::caption:
            // Never below 8 pt: the desktop's body text is often smaller than 13 pt.
            font.setPointSizeF(std::max(base * 10.0 / 13.0, 8.0));
            break;
    }
    return font;
}

QFont monospacedBodyFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(styledFont(TextStyle::body).pointSizeF());
    return font;
}

QColor secondaryColor(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(styledFont(TextStyle::headline));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, brandBlue());
    label->setPalette(palette);
    return label;
}

void makeSecondary(QLabel& label) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, secondaryColor(label));
    label.setPalette(palette);
}

}  // namespace nmt::ui
