#include "ui/menubar/MenuBarItem.h"
#include "ui/menubar/MenuBarLabel.h"

#include <gtest/gtest.h>

namespace nmt::ui {
namespace {

using Source = SessionInfo::Source;
using Icon = MenuBarLabel::Icon;

SessionInfo named(const QString& title) {
    return {title, Source::axNamed};
}
SessionInfo unnamed() {
    return {std::nullopt, Source::axUnnamed};
}

struct LabelCase {
    const char* name;
    bool axTrusted;
    DetectorStatus status;
    MenuBarLabel expected;
};

TEST(MenuBarLabel, ContentByPermissionAndStatus) {
    const LabelCase cases[] = {
        {"untrusted hides sessions",
         false,
         DetectorStatus::sessions({named("Office PC")}),
         {Icon::warning}},
        {"untrusted, client not running", false, DetectorStatus::appNotRunning(), {Icon::warning}},
        {"automation refused is no warning",
         true,
         DetectorStatus::needsAEPermission(),
         {Icon::window}},
        {"needs AX while trusted", true, DetectorStatus::needsAXPermission(), {Icon::window}},
        {"not running", true, DetectorStatus::appNotRunning(), {Icon::window}},
        {"no session", true, DetectorStatus::noActiveSession(), {Icon::window}},
        {"one titled",
         true,
         DetectorStatus::sessions({named("Office PC")}),
         {QStringLiteral("1\u25CF Office PC")}},
        {"two untitled",
         true,
         DetectorStatus::sessions({unnamed(), unnamed()}),
         {QStringLiteral("2\u25CF")}},
        {"long title shortened",
         true,
         DetectorStatus::sessions({named("Accounting Workstation 7")}),
         {QStringLiteral("1\u25CF Accounting Work\u2026")}},
        {"first of three",
         true,
         DetectorStatus::sessions({named("Office PC"), named("Lab"), unnamed()}),
         {QStringLiteral("3\u25CF Office PC")}},
        {"untitled first, titled second",
         true,
         DetectorStatus::sessions({unnamed(), named("Lab")}),
         {QStringLiteral("2\u25CF Lab")}},
        {"an empty title is a title",
         true,
         DetectorStatus::sessions({named("")}),
         {QStringLiteral("1\u25CF ")}},
        {"empty list", true, DetectorStatus::sessions({}), {QStringLiteral("0\u25CF")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuBarLabel(c.axTrusted, c.status), c.expected) << c.name;
    }
}

TEST(MenuBarLabel, CountHasNoGrouping) {
    std::vector<SessionInfo> many(1234, unnamed());
    EXPECT_EQ(menuBarLabel(true, DetectorStatus::sessions(many)),
              MenuBarLabel{QStringLiteral("1234\u25CF")});
}

struct ShortenCase {
    const char* name;
    QString title;
    QString expected;
};

TEST(MenuBarLabel, ShortensByUserPerceivedCharacters) {
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");                          // one
    const QString accented = QStringLiteral("e\u0301");                                   // one
    const QString heavy = "A" + QString(30, QChar(0x0301));                               // one
    const ShortenCase cases[] = {
        {"16 shown whole", "Sixteen chars ok", "Sixteen chars ok"},
        {"17 cut to 15", "Seventeen chars!!", QStringLiteral("Seventeen chars\u2026")},
        {"empty", "", ""},
        {"16 combined characters shown whole", accented.repeated(16), accented.repeated(16)},
        {"17 combined characters", accented.repeated(17),
         accented.repeated(15) + QStringLiteral("\u2026")},
        {"emoji family counts once", family.repeated(16), family.repeated(16)},
        {"emoji family never split", QStringLiteral("Office ") + family.repeated(10),
         QStringLiteral("Office ") + family.repeated(8) + QStringLiteral("\u2026")},
        {"flags", flag.repeated(17), flag.repeated(15) + QStringLiteral("\u2026")},
        {"surrogate pairs", QStringLiteral("\U0001F600").repeated(17),
         QStringLiteral("\U0001F600").repeated(15) + QStringLiteral("\u2026")},
        // Qt's grapheme table puts a boundary inside this Tamil fraction's pair.
        {"pairs the grapheme table would split", QStringLiteral("\U00011FE8").repeated(17),
         QStringLiteral("\U00011FE8").repeated(15) + QStringLiteral("\u2026")},
        // One user-perceived character, but a million code units: cut by code units too.
        {"a letter with a million combining marks", "A" + QString(1'000'000, QChar(0x0301)),
         "A" + QString(maxLabelTitleLength - 2, QChar(0x0301)) + QStringLiteral("\u2026")},
        {"a cluster of astral marks is not cut inside a pair",
         "A" + accented.right(1) + QStringLiteral("\U000E0100").repeated(200),
         "A" + accented.right(1) + QStringLiteral("\U000E0100").repeated(126) +
             QStringLiteral("\u2026")},
        {"few clusters, many units: cut between clusters", heavy.repeated(10),
         heavy.repeated(8) + QStringLiteral("\u2026")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortenedTitle(c.title), c.expected) << c.name;
    }
}

TEST(MenuBarLabel, StatusItemGetsTheSymbolOrTheTextAndTheWholeTextAsTooltip) {
    const MenuBarLabel text{QStringLiteral("2\u25CF Accounting Work\u2026")};
    EXPECT_EQ(statusLabel(text),
              platform::StatusLabel(QStringLiteral("2\u25CF Accounting Work\u2026")));
    EXPECT_EQ(menuBarToolTip(text), QStringLiteral("2\u25CF Accounting Work\u2026"));
    EXPECT_EQ(statusLabel({Icon::warning}), platform::StatusLabel(platform::StatusSymbol::warning));
    EXPECT_EQ(statusLabel({Icon::window}), platform::StatusLabel(platform::StatusSymbol::window));
    EXPECT_EQ(menuBarToolTip({Icon::window}), QStringLiteral("Norvane Mac Toolkit"));
}

}  // namespace
}  // namespace nmt::ui
