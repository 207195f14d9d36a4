#include "platform/linux/TrayIcon.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <map>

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

QFont badgeFont() {
    QFont font;
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The largest whole pixel size in which `badge` fits `inner`. Each size tried loads a font
// engine, so the answer is kept for as long as the process runs (the main thread draws; the
// badges are a handful of counts at six sizes).
int badgePixelSize(const QString& badge, const QSize& inner) {
    static QHash<QString, std::map<std::pair<int, int>, int>> found;
    auto& sizes = found[badge];
    const auto key = std::make_pair(inner.width(), inner.height());
    if (const auto it = sizes.find(key); it != sizes.end()) {
        return it->second;
    }
    QFont font = badgeFont();
    int pixels = inner.height();
    for (; pixels >= 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(badge) <= inner.width() &&
            metrics.capHeight() <= inner.height() - 2) {
            break;
        }
    }
    pixels = std::max(pixels, 6);
    sizes.emplace(key, pixels);
    return pixels;
}

// The count in the largest whole pixel size that fits, drawn as text so that the font's hinting
// puts the strokes on pixels (a scaled outline lands between them and blurs).
void drawBadge(QPainter& painter, const QString& badge, int side) {
    const qreal height = std::max(side * 0.8, 12.0);
    const QRectF pill(0.5, (side - height) / 2 + 0.5, side - 1, height - 1);
    painter.setPen(QPen(badgeEdge, 1));
    painter.setBrush(badgeFill);
    painter.drawRoundedRect(pill, height / 3, height / 3);

    QFont font = badgeFont();
    const QRect inner = pill.adjusted(1.5, 0.5, -1.5, -0.5).toAlignedRect();
    font.setPixelSize(badgePixelSize(badge, inner.size()));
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

constexpr std::array<int, 6> sides{16, 22, 24, 32, 48, 64};

// The label at the six sides a tray may ask for, each drawn when it is first asked for: a tray
// that shows one size never pays for the others.
class TrayIconEngine final : public QIconEngine {
public:
    TrayIconEngine(StatusLabel label, SymbolDrawing drawing, QPalette palette)
        : label_(std::move(label)), drawing_(std::move(drawing)), palette_(std::move(palette)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // As an icon holding all six would answer: the drawing that fits, scaled down if need be,
        // in the mode asked for.
        return QIcon(drawnAt(sideFor(size))).pixmap(size, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = sideFor(size);
        return side <= std::min(size.width(), size.height())
                   ? QSize(side, side)
                   : QSize(side, side).scaled(size, Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> all;
        for (const int side : sides) {
            all.append(QSize(side, side));
        }
        return all;
    }

    QIconEngine* clone() const override { return new TrayIconEngine(*this); }
    QString key() const override { return QStringLiteral("NorvaneTrayLabel"); }

private:
    // The smallest drawing that covers `size`, else the largest.
    static int sideFor(const QSize& size) {
        for (const int side : sides) {
            if (side * side >= size.width() * size.height()) {
                return side;
            }
        }
        return sides.back();
    }

    const QPixmap& drawnAt(int side) {
        auto it = drawings_.find(side);
        if (it == drawings_.end()) {
            it = drawings_.emplace(side, drawn(label_, side, drawing_, palette_)).first;
        }
        return it->second;
    }

    StatusLabel label_;
    SymbolDrawing drawing_;
    QPalette palette_;
    std::map<int, QPixmap> drawings_;
};

}  // namespace

QIcon trayIconFor(const StatusLabel& label, const SymbolDrawing& drawing, const QPalette& palette) {
    return QIcon(new TrayIconEngine(label, drawing, palette));
}

}  // namespace nmt::platform
