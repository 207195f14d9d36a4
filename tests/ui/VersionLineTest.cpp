#include "platform/Platform.h"
#include "ui/mainwindow/VersionLine.h"

#include <gtest/gtest.h>

namespace nmt::ui {
namespace {

struct VersionCase {
    const char* name;
    platform::ApplicationVersion version;
    QString line;
};

TEST(VersionLine, FallsBackFromShortVersionToBuildToQuestionMark) {
    const VersionCase cases[] = {
        {"short version", {"1.2.3", "45"}, "Version 1.2.3"},
        {"only build version", {std::nullopt, "45"}, "Version 45"},
        {"neither", {}, "Version ?"},
        {"empty text still counts", {"", "45"}, "Version "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionLine(c.version), c.line) << c.name;
    }
}

TEST(VersionLine, ProgramCarriesItsShortVersion) {
    const platform::ApplicationVersion version = platform::makePlatform({})->applicationVersion();
    ASSERT_TRUE(version.shortVersion.has_value());
    EXPECT_FALSE(versionString(version).isEmpty());
    EXPECT_NE(versionString(version), QStringLiteral("?"));
}

}  // namespace
}  // namespace nmt::ui
