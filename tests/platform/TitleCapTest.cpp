// Titles are cut where they enter: bounded, never inside a character, and whole when they fit.

#include "platform/TitleCap.h"

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

const QString ellipsis = QStringLiteral("\u2026");

TEST(TitleCap, CutsLongTitlesAtACharacter) {
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        const char* name;
        QString title;
        QString expected;
    };
    const Case cases[] = {
        {"short, whole", "Office PC", "Office PC"},
        {"exactly the limit, whole", QString(maxTitleLength, 'x'), QString(maxTitleLength, 'x')},
        {"one over the limit", QString(maxTitleLength + 1, 'x'),
         QString(maxTitleLength - 1, 'x') + ellipsis},
        {"four million characters", QString(4'000'000, 'x'),
         QString(maxTitleLength - 1, 'x') + ellipsis},
        {"an emoji family is not split", "ab" + family.repeated(200),
         "ab" + family.repeated((maxTitleLength - 3) / family.size()) + ellipsis},
        {"one letter with a million combining marks", "A" + QString(1'000'000, QChar(0x0301)),
         "A" + QString(maxTitleLength - 2, QChar(0x0301)) + ellipsis},
        {"no half of a surrogate pair", "A" + QStringLiteral("\U000E0100").repeated(1000),
         "A" + QStringLiteral("\U000E0100").repeated((maxTitleLength - 2) / 2) + ellipsis},
        // Qt's grapheme table puts a boundary inside this Tamil fraction's pair.
        {"no half of a pair the grapheme table would split",
         QStringLiteral("\U00011FE8").repeated(1000),
         QStringLiteral("\U00011FE8").repeated((maxTitleLength - 1) / 2) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString capped = cappedTitle(c.title);
        EXPECT_EQ(capped.size(), c.expected.size());
        EXPECT_TRUE(capped == c.expected);
        EXPECT_LE(capped.size(), maxTitleLength);
        EXPECT_EQ(cappedTitle(capped), capped);  // a title cut once stays as it is
    }
    EXPECT_EQ(cappedTitle("Office", true), "Office" + ellipsis);
}

}  // namespace
}  // namespace nmt::platform
