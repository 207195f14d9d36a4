#include "UiFixture.h"
#include "platform/sim/SimulatedLoginItem.h"
#include "tests/support/Desktops.h"
#include "ui/mainwindow/OutputPanel.h"
#include "ui/menubar/MenuBarItem.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace nmt::testing {
namespace {

using MenuRow = RecordingStatusItem::Row;

const MenuRow separator{QString(), true, true};
const MenuRow openWindow{QStringLiteral("Open Toolkit Window"), true, false};
const MenuRow quit{QStringLiteral("Quit"), true, false};

class ScenesTest : public ::testing::Test {
protected:
    UiFixture fx;
    ui::Scenes scenes{fx.env, fx.runners, fx.statusItem};

    void choose(const QString& text) { fx.statusItem.choose(text); }
    void closeWindow() {
        scenes.mainWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fx.settle();
    }
};

TEST_F(ScenesTest, MenuFollowsTheMonitor) {
    fx.monitor->start();
    fx.settle();
    EXPECT_EQ(fx.statusItem.rows(),
              (std::vector<MenuRow>{
                  {"Windows App not running", false, false}, separator, openWindow, quit}));

    fx.desktop.setDesktop(desktopWith({titled("Office PC"), titled("R&D Lab"), untitled()}));
    fx.advance(std::chrono::seconds(5));
    EXPECT_EQ(fx.statusItem.rows(), (std::vector<MenuRow>{{"Active Sessions (3)", false, false},
                                                          {"Office PC", true, false},
                                                          {"R&D Lab", true, false},
                                                          {"Background session", true, false},
                                                          separator,
                                                          openWindow,
                                                          quit}));
    EXPECT_EQ(fx.statusItem.action("Quit")->shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q));

    // A session row focuses that session; an untitled one only activates this application.
    fx.desktop.clearEvents();
    choose("R&D Lab");
    fx.advance(std::chrono::milliseconds(200));
    const auto events = fx.desktop.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::get<sim::event::WindowRaised>(events.back()).title, QStringLiteral("R&D Lab"));
    fx.desktop.clearEvents();
    choose("Background session");
    fx.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(fx.desktop.events(), std::vector<sim::Event>{sim::event::SelfActivated{}});

    sim::Desktop refused = desktopWith({});
    refused.automationAnswer = -1743;
    fx.desktop.setDesktop(refused);
    fx.advance(std::chrono::seconds(5));
    EXPECT_EQ(fx.statusItem.rows().front(), (MenuRow{"Permissions required", false, false}));
}

// A minimised session keeps its title as detected and carries the marker beside it; the item is
// given our drawings of its symbols.
TEST_F(ScenesTest, MinimisedSessionIsMarked) {
    fx.monitor->start();
    fx.desktop.setDesktop(desktopWith({titled("Office PC"), minimized(titled("Lab"))}));
    fx.advance(std::chrono::seconds(5));
    ASSERT_TRUE(fx.statusItem.action("Office PC") && fx.statusItem.action("Lab"));
    EXPECT_EQ(fx.statusItem.action("Office PC")->marker, std::nullopt);
    EXPECT_EQ(fx.statusItem.action("Lab")->marker, platform::StatusSymbol::minimized);

    ASSERT_TRUE(fx.statusItem.drawing);
    const QImage warning =
        fx.statusItem.drawing(platform::StatusSymbol::warning, Qt::black, 24).toImage();
    const QImage window =
        fx.statusItem.drawing(platform::StatusSymbol::window, Qt::black, 24).toImage();
    EXPECT_EQ(warning.size(), QSize(24, 24));
    EXPECT_NE(warning, window);
}

TEST_F(ScenesTest, LabelFollowsPermissionAndStatus) {
    fx.monitor->start();
    fx.permissions->start();
    fx.settle();
    using Icon = ui::MenuBarLabel::Icon;
    auto& item = scenes.menuBarItem();
    EXPECT_EQ(item.label(), ui::MenuBarLabel{Icon::window});

    fx.desktop.setDesktop(desktopWith({titled("Accounting Workstation 7"), titled("Lab")}));
    fx.advance(std::chrono::seconds(5));
    EXPECT_EQ(item.label(), ui::MenuBarLabel{QStringLiteral("2\u25CF Accounting Work\u2026")});
    EXPECT_EQ(fx.statusItem.toolTip, QStringLiteral("2\u25CF Accounting Work\u2026"));
    EXPECT_EQ(fx.statusItem.label,
              platform::StatusLabel(QStringLiteral("2\u25CF Accounting Work\u2026")));

    sim::Desktop untrusted = desktopWith({titled("Lab")});
    untrusted.axTrusted = false;
    fx.desktop.setDesktop(untrusted);
    fx.advance(std::chrono::seconds(2));  // the permission poll, before the next pass
    EXPECT_EQ(item.label(), ui::MenuBarLabel{Icon::warning});

    fx.desktop.setDesktop(desktopWith({titled("Lab")}));
    fx.advance(std::chrono::seconds(2));
    EXPECT_EQ(item.label(), ui::MenuBarLabel{QStringLiteral("2\u25CF Accounting Work\u2026")});
}

TEST_F(ScenesTest, ClosingTheWindowKeepsTheRunAndReopeningFollowsIt) {
    scenes.showAtLaunch();
    fx.settle();
    ASSERT_NE(scenes.mainWindow(), nullptr);
    EXPECT_TRUE(scenes.mainWindow()->isVisible());

    // "Open Toolkit Window" with the window open brings the same window forward.
    ui::MainWindow* first = scenes.mainWindow();
    choose("Open Toolkit Window");
    EXPECT_EQ(scenes.mainWindow(), first);

    fx.runners.monitorRunner()->run(ScriptCatalog::networkMonitor, {});
    fx.settle();
    fx.processes.launchOf(ScriptCatalog::networkMonitor)->output("still going\n");
    fx.settle();
    EXPECT_TRUE(first->state().runTimes[1].lastStarted.has_value());

    closeWindow();
    EXPECT_EQ(scenes.mainWindow(), nullptr);
    EXPECT_TRUE(fx.runners.monitorRunner()->state().isRunning());
    fx.processes.launchOf(ScriptCatalog::networkMonitor)->output("while closed\n");
    fx.settle();

    fx.desktop.clearEvents();
    choose("Open Toolkit Window");
    fx.settle();
    EXPECT_EQ(fx.desktop.events(), std::vector<sim::Event>{sim::event::SelfActivated{}});
    ui::MainWindow* second = scenes.mainWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    // A new window: fresh state, but it follows the run at once.
    EXPECT_FALSE(second->state().runTimes[1].lastStarted.has_value());
    EXPECT_EQ(second->activeRunner(), fx.runners.monitorRunner());
    EXPECT_EQ(second->output()->logView()->toPlainText(),
              QStringLiteral("still going\nwhile closed\n"));
    EXPECT_FALSE(second->output()->cancelButton()->isHidden());
}

// Pressed, not triggered: the key reaches the window as the user's would.
TEST_F(ScenesTest, QuitShortcutInTheMainWindowQuits) {
    int quits = 0;
    fx.env.quit = [&] { ++quits; };
    ui::Scenes withQuit{fx.env, fx.runners, fx.statusItem};
    withQuit.showAtLaunch();
    fx.settle();
    ui::MainWindow* window = withQuit.mainWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    fx.statusItem.choose(QStringLiteral("Quit"));
    EXPECT_EQ(quits, 2);
}

// "Start at Login": shown with the system's state, before "Quit", and changed from the menu.
TEST_F(ScenesTest, StartAtLoginShowsAndKeepsTheSystemsState) {
    sim::SimulatedLoginItem loginItem;
    fx.env.loginItem = &loginItem;
    const MenuRow startAtLogin{QStringLiteral("Start at Login"), true, false};
    auto checked = [&] { return fx.statusItem.action("Start at Login")->checked; };
    {
        ui::Scenes withLogin{fx.env, fx.runners, fx.statusItem};
        fx.settle();
        EXPECT_EQ(fx.statusItem.rows(),
                  (std::vector<MenuRow>{{"Windows App not running", false, false},
                                        separator,
                                        openWindow,
                                        startAtLogin,
                                        quit}));
        EXPECT_EQ(checked(), false);

        fx.statusItem.choose("Start at Login");
        EXPECT_EQ(loginItem.requests, std::vector<bool>{true});
        EXPECT_EQ(checked(), true);

        // A menu rebuilt for a new status keeps the state.
        fx.monitor->start();
        fx.desktop.setDesktop(desktopWith({titled("Office PC")}));
        fx.advance(std::chrono::seconds(5));
        ASSERT_EQ(fx.statusItem.rows().front(), (MenuRow{"Active Sessions (1)", false, false}));
        EXPECT_EQ(checked(), true);
    }
    // The next start shows what the system kept.
    ui::Scenes again{fx.env, fx.runners, fx.statusItem};
    EXPECT_EQ(checked(), true);
    fx.statusItem.choose("Start at Login");
    EXPECT_EQ(loginItem.requests, (std::vector<bool>{true, false}));
    EXPECT_EQ(checked(), false);

    // A change the system did not take leaves the check mark as the system has it.
    loginItem.refuses = true;
    fx.statusItem.choose("Start at Login");
    EXPECT_EQ(loginItem.requests, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(checked(), false);
}

}  // namespace
}  // namespace nmt::testing
