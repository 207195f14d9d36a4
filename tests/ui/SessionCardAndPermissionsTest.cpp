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
