#include "ui/Icons.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace nmt::ui {
namespace {

QString resourcePath(Glyph glyph) {
    switch (glyph) {
        case Glyph::warning:
            return QStringLiteral(":/icons/warning.svg");
        case Glyph::window:
            return QStringLiteral(":/icons/window.svg");
        case Glyph::info:
            return QStringLiteral(":/icons/info.svg");
        case Glyph::cross:
            return QStringLiteral(":/icons/cross.svg");
        case Glyph::minimized:
            return QStringLiteral(":/icons/minimized.svg");
    }
    return {};
}

const QString logoPath = QStringLiteral(":/icons/logo.svg");

QImage render(const QString& path, QSize size, qreal devicePixelRatio) {
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

}  // namespace

QPixmap glyphPixmap(Glyph glyph, QColor color, QSize size, qreal devicePixelRatio) {
    QImage image = render(resourcePath(glyph), size, devicePixelRatio);
    // Keep the drawing's coverage, replace its colour.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), size), color);
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon glyphIcon(Glyph glyph, QColor color) {
    QIcon icon;
    for (int side : {16, 22, 32, 48, 64}) {
        icon.addPixmap(glyphPixmap(glyph, color, QSize(side, side)));
    }
    return icon;
}

QPixmap logoPixmap(int height, qreal devicePixelRatio) {
    const QSize natural = QSvgRenderer(logoPath).defaultSize();
    const int width = natural.height() > 0 ? height * natural.width() / natural.height() : height;
    return QPixmap::fromImage(render(logoPath, QSize(width, height), devicePixelRatio));
}

QIcon logoIcon() {
    QIcon icon;
    for (int side : {16, 32, 48, 64, 128, 256}) {
        icon.addPixmap(logoPixmap(side));
    }
    return icon;
}

}  // namespace nmt::ui
