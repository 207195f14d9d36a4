#include "ui/menubar/MenuBarContent.h"

#include "platform/WindowsApp.h"

#include <gtest/gtest.h>

namespace nmt::ui {
namespace {

using Source = SessionInfo::Source;
using menu::Entry;

const std::vector<Entry> tail{menu::Separator{}, menu::OpenWindow{}, menu::Quit{}};

std::vector<Entry> withTail(std::vector<Entry> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct MenuCase {
    const char* name;
    DetectorStatus status;
    std::vector<Entry> expected;
};

TEST(MenuBarContent, EntriesForEachStatus) {
    const SessionInfo office{QStringLiteral("Office PC"), Source::axNamed};
    const SessionInfo lab{QStringLiteral("Lab"), Source::appleScript};
    const SessionInfo hidden{std::nullopt, Source::cgHidden};
    const SessionInfo twin{QStringLiteral("Office PC"), Source::appleScript};
    const MenuCase cases[] = {
        {"needs AX", DetectorStatus::needsAXPermission(),
         withTail({menu::Text{"Permissions required"}})},
        {"needs AE", DetectorStatus::needsAEPermission(),
         withTail({menu::Text{"Permissions required"}})},
        {"not running", DetectorStatus::appNotRunning(),
         withTail({menu::Text{"Windows App not running"}})},
        {"no session", DetectorStatus::noActiveSession(),
         withTail({menu::Text{"No active sessions"}})},
        {"titled and untitled", DetectorStatus::sessions({office, lab, hidden}),
         withTail({menu::Text{"Active Sessions (3)"}, menu::Session{"Office PC", office},
                   menu::Session{"Lab", lab}, menu::Session{"Background session", hidden}})},
        {"same title twice", DetectorStatus::sessions({office, twin}),
         withTail({menu::Text{"Active Sessions (2)"}, menu::Session{"Office PC", office},
                   menu::Session{"Office PC", twin}})},
        {"empty list", DetectorStatus::sessions({}), withTail({menu::Text{"Active Sessions (0)"}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuEntries(c.status, platform::remoteClientProcessName), c.expected) << c.name;
    }
}

TEST(MenuBarContent, StartAtLoginBeforeQuitWhereOffered) {
    const DetectorStatus status = DetectorStatus::noActiveSession();
    for (const bool on : {false, true}) {
        EXPECT_EQ(menuEntries(status, "xfreerdp", on),
                  (std::vector<Entry>{menu::Text{"No active sessions"}, menu::Separator{},
                                      menu::OpenWindow{}, menu::StartAtLogin{on}, menu::Quit{}}));
    }
}

TEST(MenuBarContent, NotRunningNamesTheTrackedClient) {
    EXPECT_EQ(
        menuEntries(DetectorStatus::appNotRunning(), platform::remoteClientProcessName).front(),
        menu::Entry(menu::Text{"Windows App not running"}));
    EXPECT_EQ(menuEntries(DetectorStatus::appNotRunning(), "xfreerdp").front(),
              menu::Entry(menu::Text{"xfreerdp not running"}));
}

TEST(MenuBarContent, UntitledSessionKeepsItsAbsentTitle) {
    const SessionInfo hidden{std::nullopt, Source::axUnnamed};
    const auto entries =
        menuEntries(DetectorStatus::sessions({hidden}), platform::remoteClientProcessName);
    const auto& row = std::get<menu::Session>(entries[1]);
    EXPECT_EQ(row.text, QStringLiteral("Background session"));
    EXPECT_FALSE(row.session.title.has_value());
}

TEST(MenuBarContent, TitlesAreVerbatim) {
    const QString title = QStringLiteral("  A very long session title & more \U0001F600 ");
    const auto entries = menuEntries(DetectorStatus::sessions({{title, Source::axNamed}}),
                                     platform::remoteClientProcessName);
    EXPECT_EQ(std::get<menu::Session>(entries[1]).text, title);
}

}  // namespace
}  // namespace nmt::ui
