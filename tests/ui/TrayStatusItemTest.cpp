#include "platform/linux/TrayIcon.h"
#include "platform/linux/TrayStatusItem.h"
#include "ui/Icons.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

// The application's drawings of the symbols, as the menu-bar item hands them over.
const SymbolDrawing glyphs = [](StatusSymbol symbol, const QColor& color, int side) {
    return ui::glyphPixmap(symbol == StatusSymbol::warning ? ui::Glyph::warning : ui::Glyph::window,
                           color, QSize(side, side));
};

QImage pixels(const StatusLabel& label) {
    return trayIconFor(label, glyphs).pixmap(QSize(32, 32)).toImage();
}

TEST(TrayStatusItem, DrawsEachLabelDifferently) {
    const StatusLabel text = QStringLiteral("2\u25CF Accounting Work\u2026");
    for (const StatusLabel& label :
         {text, StatusLabel(StatusSymbol::warning), StatusLabel(StatusSymbol::window)}) {
        const QImage image = pixels(label);
        ASSERT_FALSE(image.isNull());
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y) {
            for (int x = 0; x < image.width() && !painted; ++x) {
                painted = qAlpha(image.pixel(x, y)) > 0;
            }
        }
        EXPECT_TRUE(painted);
    }
    EXPECT_NE(pixels(StatusSymbol::warning), pixels(StatusSymbol::window));
    EXPECT_NE(pixels(text), pixels(StatusSymbol::window));
    EXPECT_NE(pixels(QStringLiteral("1\u25CF")), pixels(QStringLiteral("2\u25CF")));

    TrayStatusItem item;
    item.setLabel(text, QStringLiteral("2\u25CF Accounting Work\u2026"));
    EXPECT_EQ(item.trayIcon().toolTip(), QStringLiteral("2\u25CF Accounting Work\u2026"));
}

// A tray that lists the sizes gets all six; one that asks for a size in between gets the next
// larger drawing scaled down, and none larger than the largest.
TEST(TrayStatusItem, IconAtEverySizeATrayAsksFor) {
    const QIcon icon = trayIconFor(QStringLiteral("3\u25CF Office PC"), glyphs);
    EXPECT_EQ(icon.availableSizes(),
              (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
    const std::pair<int, int> cases[] = {{16, 16}, {20, 20}, {22, 22}, {64, 64}, {100, 64}};
    for (const auto& [asked, side] : cases) {
        const QPixmap pixmap = icon.pixmap(QSize(asked, asked));
        EXPECT_EQ(pixmap.size(), QSize(side, side)) << asked;
        EXPECT_EQ(icon.actualSize(QSize(asked, asked)), QSize(side, side)) << asked;
        EXPECT_EQ(pixmap.toImage().pixelColor(side / 2, side / 2).alpha(), 255) << asked;
    }
}

QPalette withText(const QColor& text) {
    QPalette palette;
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

// At panel sizes the count is white digits on a filled badge, the same on any theme, and the
// digits stay inside it; the symbols take the panel's text colour.
TEST(TrayStatusItem, LegibleOnLightAndDarkPanels) {
    const QPalette lightPanel = withText(QColor(30, 30, 30));
    const QPalette darkPanel = withText(QColor(235, 235, 235));
    for (const int side : {16, 22, 24}) {
        const QSize size(side, side);
        const StatusLabel label = QStringLiteral("12\u25CF Office PC");
        const QImage badge = trayIconFor(label, glyphs, lightPanel).pixmap(size).toImage();
        EXPECT_EQ(badge, trayIconFor(label, glyphs, darkPanel).pixmap(size).toImage()) << side;
        int white = 0;
        int blue = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QColor c = badge.pixelColor(x, y);
                if (c.alpha() == 255 && c.red() > 230 && c.green() > 230 && c.blue() > 230) {
                    ++white;
                    EXPECT_TRUE(x > 0 && x < side - 1) << "digit on the badge's edge at " << side;
                }
                blue += c.alpha() == 255 && c.blue() > 150 && c.red() < 60;
            }
        }
        EXPECT_GE(white, side / 2) << side;
        EXPECT_GE(blue, side * side / 3) << side;
        // Fewer glyphs than "12●" at these sizes: the count alone.
        EXPECT_EQ(badge,
                  trayIconFor(QStringLiteral("12"), glyphs, lightPanel).pixmap(size).toImage());
    }

    auto inkLightness = [](const QImage& image) {
        long sum = 0;
        long count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255) {
                    sum += c.lightness();
                    ++count;
                }
            }
        }
        return count ? sum / count : -1;
    };
    for (const auto symbol : {StatusSymbol::warning, StatusSymbol::window}) {
        const QSize size(22, 22);
        EXPECT_LT(inkLightness(trayIconFor(symbol, glyphs, lightPanel).pixmap(size).toImage()),
                  100);
        EXPECT_GT(inkLightness(trayIconFor(symbol, glyphs, darkPanel).pixmap(size).toImage()), 155);
    }
}

TEST(TrayStatusItem, MenuShowsTextVerbatimAndRunsTheActions) {
    TrayStatusItem item;
    int chosen = 0;
    item.setMenu(
        {status_menu::Text{QStringLiteral("Active Sessions (1)")},
         status_menu::Action{QStringLiteral("R&D Lab"), [&] { chosen = 1; }, {}, std::nullopt},
         status_menu::Separator{},
         status_menu::Action{QStringLiteral("Quit"), [&] { chosen = 2; },
                             QKeySequence(Qt::CTRL | Qt::Key_Q), std::nullopt}});
    const auto actions = item.menu().actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Active Sessions (1)"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("R&&D Lab"));  // an ampersand is no mnemonic
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QAction* a : actions) {
        EXPECT_EQ(a->menuRole(), QAction::NoRole) << a->text().toStdString();
    }
    actions[1]->trigger();
    EXPECT_EQ(chosen, 1);
    actions[3]->trigger();
    EXPECT_EQ(chosen, 2);

    // A new menu replaces the old one whole.
    item.setMenu({status_menu::Text{QStringLiteral("No active sessions")}});
    EXPECT_EQ(item.menu().actions().size(), 1);
}

// The marker beside an entry is the application's drawing; an entry without one has no icon.
TEST(TrayStatusItem, MarkerIsDrawnBesideItsEntryOnly) {
    TrayStatusItem item;
    item.setSymbolDrawing(glyphs);
    item.setMenu({status_menu::Action{QStringLiteral("Office PC"), [] {}, {}, std::nullopt},
                  status_menu::Action{
                      QStringLiteral("Lab"), [] {}, {}, std::nullopt, StatusSymbol::minimized}});
    const auto actions = item.menu().actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0]->icon().isNull());
    EXPECT_FALSE(actions[1]->icon().pixmap(QSize(16, 16)).isNull());
}

// A theme change redraws the symbols in the new text colour.
TEST(TrayStatusItem, FollowsThePaletteWhenItChanges) {
    const QPalette before = QApplication::palette();
    TrayStatusItem item;
    item.setSymbolDrawing(glyphs);
    item.setLabel(StatusSymbol::window, QStringLiteral("Norvane Mac Toolkit"));
    QApplication::setPalette(withText(QColor(30, 30, 30)));
    QCoreApplication::processEvents();
    const QImage onLight = item.trayIcon().icon().pixmap(QSize(24, 24)).toImage();
    QApplication::setPalette(withText(QColor(235, 235, 235)));
    QCoreApplication::processEvents();
    const QImage onDark = item.trayIcon().icon().pixmap(QSize(24, 24)).toImage();
    QApplication::setPalette(before);
    EXPECT_NE(onLight, onDark);
}

// The shortcut shown beside "Quit" works while the menu is open.
TEST(TrayStatusItem, QuitShortcutWorksInTheOpenMenu) {
    TrayStatusItem item;
    int quits = 0;
    item.setMenu({status_menu::Text{QStringLiteral("No active sessions")}, status_menu::Separator{},
                  status_menu::Action{QStringLiteral("Quit"), [&] { ++quits; },
                                      QKeySequence(Qt::CTRL | Qt::Key_Q), std::nullopt}});
    item.menu().popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    ASSERT_TRUE(item.menu().isVisible());
    QTest::keyClick(&item.menu(), Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
    item.menu().hide();
}

}  // namespace
}  // namespace nmt::platform
