#include "platform/linux/TrayIcon.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nmt::platform {
namespace {

// Below this side the count is drawn without its "●": at 16 to 24 px "12●" is three glyphs in
// a few pixels each, and blurs.
constexpr int smallestSideWithDot = 32;

const QColor badgeFill(18, 92, 214);
const QColor badgeEdge(8, 44, 112);
const QColor badgeText(255, 255, 255);

// "12● Office PC" shows as "12●", or "12" on a small icon.
QString badgeOf(const QString& text, int side) {
    const auto dot = text.indexOf(QChar(0x25CF));
    if (dot < 0) {
        return text.left(3);
    }
    return text.left(side >= smallestSideWithDot ? dot + 1 : dot);
}

bool isDark(const QColor& color) {
    return color.lightness() < 128;
}

// The count in the largest whole pixel size that fits, drawn as text so that the font's hinting
// puts the strokes on pixels (a scaled outline lands between them and blurs).
void drawBadge(QPainter& painter, const QString& badge, int side) {
    const qreal height = std::max(side * 0.8, 12.0);
    const QRectF pill(0.5, (side - height) / 2 + 0.5, side - 1, height - 1);
    painter.setPen(QPen(badgeEdge, 1));
    painter.setBrush(badgeFill);
    painter.drawRoundedRect(pill, height / 3, height / 3);

    QFont font;
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QRect inner = pill.adjusted(1.5, 0.5, -1.5, -0.5).toAlignedRect();
    for (int pixels = inner.height(); pixels >= 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(badge) <= inner.width() &&
            metrics.capHeight() <= inner.height() - 2) {
            break;
        }
    }
    painter.setFont(font);
    painter.setPen(badgeText);
    painter.drawText(inner, Qt::AlignCenter, badge);
}

QPixmap drawn(const StatusLabel& label, int side, const SymbolDrawing& drawing,
              const QPalette& palette) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (auto* symbol = std::get_if<StatusSymbol>(&label)) {
        const QColor ink = palette.color(QPalette::Active, QPalette::WindowText);
        const QColor rim = isDark(ink) ? QColor(255, 255, 255, 170) : QColor(0, 0, 0, 170);
        if (!drawing) {
            return pixmap;
        }
        const int inner = side - 2;
        const QPixmap halo = drawing(*symbol, rim, inner);
        for (int dx = 0; dx <= 2; ++dx) {
            for (int dy = 0; dy <= 2; ++dy) {
                painter.drawPixmap(dx, dy, halo);
            }
        }
        painter.drawPixmap(1, 1, drawing(*symbol, ink, inner));
        return pixmap;
    }
    drawBadge(painter, badgeOf(std::get<QString>(label), side), side);
    return pixmap;
}

}  // namespace

QIcon trayIconFor(const StatusLabel& label, const SymbolDrawing& drawing, const QPalette& palette) {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(drawn(label, side, drawing, palette));
    }
    return icon;
}

}  // namespace nmt::platform
