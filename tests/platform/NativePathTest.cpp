#include "platform/linux/NativePath.h"

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

// Any bytes come back as they were; valid UTF-8 reads as its text.
TEST(NativePath, BytesSurviveTheRoundTrip) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"ASCII", "/home/ada/Desktop/report.html", true},
        {"UTF-8 letters and a symbol", "/d/Caf\xC3\xA9 \xE2\x97\x8F \xF0\x9F\x98\x80", true},
        {"a Latin-1 byte", "/d/caf\xE9.html", false},
        {"a sequence cut short", "/d/a\xE2\x97", false},
        {"an encoded surrogate", "/d/\xED\xB3\xBF", false},
        {"an overlong slash", "/d/\xC0\xAF", false},
        {"past U+10FFFF", "/d/\xF4\x90\x80\x80", false},
        {"a continuation byte alone", "/d/\x80x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString decoded = decodedPath(c.bytes);
        EXPECT_EQ(encodedPath(decoded), c.bytes);
        if (c.utf8) {
            EXPECT_EQ(decoded, QString::fromUtf8(c.bytes));
        }
    }
    // Text that was never bytes encodes as UTF-8, a valid surrogate pair included.
    EXPECT_EQ(encodedPath(QString::fromUtf8("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
}

TEST(NativePath, FileUrlCarriesTheFileBytes) {
    const QString path = decodedPath("/d/Norvane caf\xE9.html");
    EXPECT_FALSE(isUtf8Path(path));
    EXPECT_EQ(encodedFileUrl(path), "file:///d/Norvane%20caf%E9.html");
    EXPECT_TRUE(isUtf8Path(QString::fromUtf8("/d/Caf\xC3\xA9")));
}

}  // namespace
}  // namespace nmt::platform
