#include "platform/Platform.h"
#include "ui/mainwindow/VersionLine.h"

#include <gtest/gtest.h>

namespace nmt::ui {
namespace {

struct VersionCase {
    const char* name;
    QVariantMap info;
    QString line;
};

TEST(VersionLine, FallsBackFromShortVersionToBuildToQuestionMark) {
    const VersionCase cases[] = {
        {"short version", {{shortVersionKey, "1.2.3"}, {buildVersionKey, "45"}}, "Version 1.2.3"},
        {"only build version", {{buildVersionKey, "45"}}, "Version 45"},
        {"short version not text", {{shortVersionKey, 7}, {buildVersionKey, "45"}}, "Version 45"},
        {"neither", {}, "Version ?"},
        {"neither is text",
         {{shortVersionKey, 1.5}, {buildVersionKey, QStringList{"9"}}},
         "Version ?"},
        {"empty text still counts", {{shortVersionKey, ""}, {buildVersionKey, "45"}}, "Version "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionLine(c.info), c.line) << c.name;
    }
}

TEST(VersionLine, ProgramCarriesItsShortVersion) {
    const QVariantMap info = platform::makePlatform({})->applicationInfo();
    ASSERT_TRUE(info.contains(shortVersionKey));
    EXPECT_FALSE(versionString(info).isEmpty());
    EXPECT_NE(versionString(info), QStringLiteral("?"));
}

}  // namespace
}  // namespace nmt::ui
