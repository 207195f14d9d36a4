#include "UiFixture.h"
#include "tests/support/Desktops.h"
#include "ui/mainwindow/DiagnosticsSection.h"
#include "ui/mainwindow/HeaderSection.h"
#include "ui/mainwindow/HelpLinks.h"
#include "ui/mainwindow/InfoButton.h"
#include "ui/mainwindow/PermissionsPanel.h"
#include "ui/mainwindow/SessionCard.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace nmt::testing {
namespace {

using Source = SessionInfo::Source;

TEST(SessionCard, ActiveSessionIsTheFirstOfASessionsStatus) {
    const SessionInfo hidden{std::nullopt, Source::cgHidden};
    const SessionInfo lab{QStringLiteral("Lab"), Source::appleScript};
    EXPECT_EQ(ui::activeSession(DetectorStatus::sessions({hidden, lab})), hidden);
    for (const DetectorStatus& none :
         {DetectorStatus::noActiveSession(), DetectorStatus::appNotRunning(),
          DetectorStatus::needsAXPermission(), DetectorStatus::needsAEPermission(),
          DetectorStatus::sessions({})}) {
        EXPECT_FALSE(ui::activeSession(none).has_value());
    }
}

TEST(SessionCard, FocusButtonFollowsTheMonitor) {
    UiFixture fx;
    fx.monitor->start();
    auto window = fx.makeWindow();
    window->show();
    fx.settle();
    QPushButton* focus = window->header()->sessionCard()->focusButton();
    EXPECT_EQ(focus->text(), QStringLiteral("Focus Active Session"));
    EXPECT_EQ(focus->toolTip(),
              QStringLiteral("Brings the active Norvane RDP session window to focus."));
    EXPECT_FALSE(focus->isEnabled());  // not running

    fx.desktop.setDesktop(desktopWith({titled("Office PC"), titled("Lab"), untitled()}));
    fx.advance(std::chrono::seconds(5));
    ASSERT_TRUE(focus->isEnabled());

    fx.desktop.clearEvents();
    focus->click();
    fx.advance(std::chrono::milliseconds(200));
    const auto events = fx.desktop.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], sim::Event{sim::event::SelfActivated{}});
    EXPECT_EQ(std::get<sim::event::WindowRaised>(events.back()).title, QStringLiteral("Office PC"));

    sim::Desktop untrusted = desktopWith({titled("Office PC")});
    untrusted.axTrusted = false;
    fx.desktop.setDesktop(untrusted);
    fx.advance(std::chrono::seconds(5));
    EXPECT_FALSE(focus->isEnabled());
}

// The information icon says how this platform's client is found; Windows App's words are the
// product's own.
TEST(SessionCard, InformationNamesThePlatformsClient) {
    UiFixture fx;
    auto window = fx.makeWindow();
    auto* info = window->header()->sessionCard()->findChild<QToolButton*>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->toolTip(),
              QStringLiteral(
                  "Brings the currently active Norvane RDP session window to the front. Session "
                  "detection uses Accessibility queries against Microsoft Windows App, falling "
                  "back to Apple Events through System Events when the AX path returns empty."));
    EXPECT_FALSE(window->header()->sessionCard()->findChild<QLabel*>("sessionSource"));

    fx.env.focus.client.detectionHelp = QStringLiteral("Session detection reads the windows.");
    fx.env.sessionSource = QStringLiteral("Sessions are read from the X11 display :1.");
    auto other = fx.makeWindow();
    other->show();
    fx.settle();
    ui::SessionCard* card = other->header()->sessionCard();
    EXPECT_TRUE(card->findChild<QToolButton*>()->toolTip().endsWith(
        "to the front. Session detection reads the windows."));
    auto* source = card->findChild<QLabel*>("sessionSource");
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isVisible());
    EXPECT_EQ(source->text(), fx.env.sessionSource);
}

// Where the desktop has no place for the menu-bar item, the card lists what its menu would:
// the count and each session, each one focusable, a minimised one marked.
TEST(SessionCard, ListsTheSessionsWithoutAMenuBarItem) {
    UiFixture fx;
    fx.env.statusItemAvailable = false;
    fx.monitor->start();
    auto window = fx.makeWindow();
    window->show();
    fx.settle();
    ui::SessionCard* card = window->header()->sessionCard();
    ASSERT_TRUE(card->sessionsHeading());
    EXPECT_EQ(card->sessionsHeading()->text(), QStringLiteral("Windows App not running"));
    EXPECT_TRUE(card->sessionButtons().empty());

    fx.desktop.setDesktop(desktopWith({titled("Office PC"), minimized(titled("Lab")), untitled()}));
    fx.advance(std::chrono::seconds(5));
    EXPECT_EQ(card->sessionsHeading()->text(), QStringLiteral("Active Sessions (3)"));
    QStringList texts;
    for (QPushButton* button : card->sessionButtons()) {
        texts << button->text();
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    }
    EXPECT_EQ(texts, (QStringList{"Office PC", "Lab", "Background session"}));
    EXPECT_TRUE(card->sessionButtons()[0]->icon().isNull());
    EXPECT_FALSE(card->sessionButtons()[1]->icon().isNull());
    EXPECT_EQ(card->sessionButtons()[1]->toolTip(), QStringLiteral("Minimised"));

    fx.desktop.clearEvents();
    card->sessionButtons()[1]->click();
    fx.advance(std::chrono::milliseconds(200));
    const auto events = fx.desktop.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::get<sim::event::WindowRaised>(events.back()).title, QStringLiteral("Lab"));

    // With a menu-bar item the card shows none of it.
    UiFixture withTray;
    auto plain = withTray.makeWindow();
    EXPECT_FALSE(plain->header()->sessionCard()->sessionsHeading());
}

// The platform's word on what keeps Accessibility missing, read again after Grant.
TEST(PermissionsPanel, SaysWhatIsMissingWhereThePlatformKnows) {
    struct AdvisingAccessibility final : platform::AccessibilityPort {
        QString advice;
        bool isProcessTrusted() override { return false; }
        void requestAccessibilityGrant() override {}
        QString trustAdvice() override { return advice; }
        platform::AXElement createApplication(std::int32_t) override { return {}; }
        platform::AXCopyResult copyAttributeValue(const platform::AXElement&,
                                                  const QString&) override {
            return {platform::ax_error::failure, std::nullopt};
        }
        std::int32_t setAttributeValue(const platform::AXElement&, const QString&,
                                       const platform::AXValue&) override {
            return platform::ax_error::failure;
        }
        platform::AXPidResult getPid(const platform::AXElement&) override { return {}; }
        std::int32_t performAction(const platform::AXElement&, const QString&) override {
            return platform::ax_error::failure;
        }
        std::int32_t ownPid() override { return 1; }
    } accessibility;
    UiFixture fx;
    accessibility.advice =
        QStringLiteral("The accessibility bus is missing: install at-spi2-core.");
    ui::PermissionsPanel panel(*fx.permissions, accessibility);
    panel.show();
    EXPECT_TRUE(panel.adviceLabel()->isVisible());
    EXPECT_EQ(panel.adviceLabel()->text(), accessibility.advice);

    // The grant finds something else; the panel shows it when next told to look.
    accessibility.advice =
        QStringLiteral("The accessibility bus did not let the switch be turned on.");
    panel.grantButton()->click();
    fx.settle();
    panel.updateAdvice();
    EXPECT_EQ(panel.adviceLabel()->text(), accessibility.advice);

    accessibility.advice.clear();
    panel.updateAdvice();
    EXPECT_FALSE(panel.adviceLabel()->isVisible());

    // Where the platform says nothing (macOS, the simulated desktop), the panel is as it was.
    ui::PermissionsPanel quiet(*fx.permissions, fx.desktop);
    quiet.show();
    EXPECT_FALSE(quiet.adviceLabel()->isVisible());
}

TEST(PermissionsPanel, ShownExactlyWhileAccessibilityIsMissing) {
    sim::Desktop untrusted;
    untrusted.axTrusted = false;
    UiFixture fx(untrusted);
    fx.permissions->start();
    auto window = fx.makeWindow();
    window->show();
    fx.settle();
    ui::PermissionsPanel* panel = window->permissionsPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->grantButton()->text(), QStringLiteral("Grant"));
    EXPECT_EQ(panel->grantButton()->toolTip(),
              QStringLiteral("Open System Settings to grant the missing permission."));
    QStringList texts;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Permissions")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Accessibility")));

    // Grant asks the permissions service, which asks the platform on its queue; no URL travels.
    fx.desktop.clearEvents();
    fx.workspace.opened.clear();
    panel->grantButton()->click();
    EXPECT_TRUE(fx.desktop.events().empty());
    fx.settle();
    const std::vector<sim::Event> asked{sim::event::AccessibilityGrantRequested{}};
    EXPECT_EQ(fx.desktop.events(), asked);
    EXPECT_TRUE(fx.workspace.opened.empty());

    // Granted in the settings: gone within one poll, the diagnostics move up.
    const int diagnosticsTop = window->diagnostics()->y();
    const int minimumWithPanel = window->minimumHeight();
    fx.desktop.setDesktop({});
    fx.advance(std::chrono::seconds(2));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_LT(window->diagnostics()->y(), diagnosticsTop);
    EXPECT_LT(window->minimumHeight(), minimumWithPanel);

    // Withdrawn again.
    fx.desktop.setDesktop(untrusted);
    fx.advance(std::chrono::seconds(2));
    EXPECT_TRUE(panel->isVisible());
}

TEST(InfoButton, OpensOnlyAbsoluteLinks) {
    UiFixture fx;
    struct Case {
        std::optional<QString> link;
        bool opens;
    };
    const Case cases[] = {
        {ui::help::sessionTracker, true},
        {std::nullopt, false},
        {QString(), false},
        {QStringLiteral("not a url at all"), false},
        {QStringLiteral("articles/relative"), false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> info(
            ui::makeInfoButton(c.link, QStringLiteral("tip"), fx.workspace));
        EXPECT_EQ(info->toolTip(), QStringLiteral("tip"));
        auto* button = qobject_cast<QToolButton*>(info.get());
        EXPECT_EQ(button != nullptr, c.opens) << c.link.value_or("none").toStdString();
        if (button) {
            fx.workspace.opened.clear();
            button->click();
            const std::vector<QUrl> opened{QUrl(*c.link)};
            EXPECT_EQ(fx.workspace.opened, opened);
        }
    }
}

TEST(InfoButton, TraceRouteHasNoLink) {
    UiFixture fx;
    auto window = fx.makeWindow();
    for (ScriptCatalog script : allScripts) {
        auto* row = window->diagnostics()->row(script);
        const bool linked = !row->findChildren<QToolButton*>().isEmpty();
        EXPECT_EQ(linked, script != ScriptCatalog::traceRoute) << title(script).toStdString();
    }
    for (const QString& link :
         {ui::help::sessionTracker, *diagnostic(ScriptCatalog::connectorReach).helpLink,
          *diagnostic(ScriptCatalog::networkMonitor).helpLink}) {
        const QUrl url(link);
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_FALSE(url.host().isEmpty());
    }
}

}  // namespace
}  // namespace nmt::testing
