#include "platform/linux/TrayIcon.h"
#include "platform/linux/TrayStatusItem.h"

#include <QAction>
#include <QImage>

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

QImage pixels(const StatusLabel& label) {
    return trayIconFor(label).pixmap(QSize(32, 32)).toImage();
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

TEST(TrayStatusItem, MenuShowsTextVerbatimAndRunsTheActions) {
    TrayStatusItem item;
    int chosen = 0;
    item.setMenu({status_menu::Text{QStringLiteral("Active Sessions (1)")},
                  status_menu::Action{QStringLiteral("R&D Lab"), [&] { chosen = 1; }, {}},
                  status_menu::Separator{},
                  status_menu::Action{QStringLiteral("Quit"), [&] { chosen = 2; },
                                      QKeySequence(QKeySequence::Quit)}});
    const auto actions = item.menu().actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Active Sessions (1)"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("R&&D Lab"));  // an ampersand is no mnemonic
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(QKeySequence::Quit));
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

}  // namespace
}  // namespace nmt::platform
