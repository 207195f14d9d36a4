#include "platform/linux/TrayIcon.h"

#include "ui/Icons.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nmt::platform {
namespace {

using ui::Glyph;

// "12● Office PC" shows as "12●".
QString badgeOf(const QString& text) {
    return text.left(text.indexOf(QChar(0x25CF)) + 1);
}

// The badge as a path as wide as the square allows.
QPainterPath badgePath(const QString& badge, qreal side) {
    QFont font;
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, badge);
    const QRectF bounds = path.boundingRect();
    const qreal scale = 0.92 * side / std::max(bounds.width(), bounds.height());
    QTransform fit;
    fit.translate(side / 2, side / 2);
    fit.scale(scale, scale);
    fit.translate(-bounds.center().x(), -bounds.center().y());
    return fit.map(path);
}

// Trays sit on light and dark panels alike: a light drawing with a dark rim reads on both.
QPixmap drawn(const StatusLabel& label, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor rim(0, 0, 0, 170);
    const QColor fill(250, 250, 250);
    if (auto* symbol = std::get_if<StatusSymbol>(&label)) {
        const Glyph glyph = *symbol == StatusSymbol::warning ? Glyph::warning : Glyph::window;
        const int inner = side - 2;
        const QPixmap dark = ui::glyphPixmap(glyph, rim, QSize(inner, inner));
        for (int dx = 0; dx <= 2; ++dx) {
            for (int dy = 0; dy <= 2; ++dy) {
                painter.drawPixmap(dx, dy, dark);
            }
        }
        painter.drawPixmap(1, 1, ui::glyphPixmap(glyph, fill, QSize(inner, inner)));
        return pixmap;
    }
    const QPainterPath path = badgePath(badgeOf(std::get<QString>(label)), side);
    painter.strokePath(path, QPen(rim, std::max(1.0, side / 16.0)));
    painter.fillPath(path, fill);
    return pixmap;
}

}  // namespace

QIcon trayIconFor(const StatusLabel& label) {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(drawn(label, side));
    }
    return icon;
}

}  // namespace nmt::platform
