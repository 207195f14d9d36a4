#include "diagnostics/Utf8StreamDecoder.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace nmt {
namespace {

QString decodeChunks(const std::vector<QByteArray>& chunks) {
    Utf8StreamDecoder decoder;
    QString text;
    for (const auto& chunk : chunks) {
        text += decoder.decode(chunk);
    }
    return text + decoder.finish();
}

const QString bullet = QString(QChar(0x25CF));
const QChar bad(0xFFFD);

TEST(Utf8StreamDecoder, ChunkCases) {
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        QString expected;
    };
    const Case cases[] = {
        {"ascii", {"ab", "c\n"}, "abc\n"},
        {"invalid byte between valid text",
         {"a\xff"
          "b"},
         QString("a") + bad + "b"},
        {"lone continuation bytes", {"\x80", "\x80z"}, QString(bad) + bad + "z"},
        {"truncated tail at the end of the stream", {"x\xe2\x97"}, QString("x") + bad + bad},
        {"truncated tail waits, then ends", {"x\xe2", "\x97"}, QString("x") + bad + bad},
        {"cut sequence broken by the next chunk", {"\xe2\x97", "AB"}, QString(bad) + bad + "AB"},
        {"cut lead followed by a whole character", {"\xe2", "\xe2\x97\x8f"}, bad + bullet},
        {"overlong slash, two bytes", {"\xc0\xaf"}, QString(bad) + bad},
        {"overlong slash, three bytes", {"\xe0\x80", "\xaf"}, QString(bad) + bad + bad},
        {"overlong slash, four bytes", {"\xf0\x80\x80\xaf"}, QString(bad) + bad + bad + bad},
        {"surrogate half", {"\xed\xa0\x80"}, QString(bad) + bad + bad},
        {"beyond U+10FFFF", {"\xf4\x90\x80\x80"}, QString(bad) + bad + bad + bad},
        {"four-byte character cut twice", {"\xf0\x9f", "\x98", "\x80"}, QString::fromUtf8("😀")},
        {"byte order mark kept, first and later",
         {"\xef\xbb\xbf"
          "a",
          "\xef\xbb", "\xbf"},
         QString(QChar(0xFEFF)) + "a" + QChar(0xFEFF)},
        {"NUL kept", {QByteArray("a\0b", 3)}, QString("a") + QChar(0) + "b"},
        {"empty chunks", {"", "a", ""}, "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeChunks(c.chunks), c.expected) << c.name;
    }
}

TEST(Utf8StreamDecoder, BulletSplitAtEveryByteBoundary) {
    const QByteArray bytes = "a\xe2\x97\x8f\n";
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        for (qsizetype j = i; j <= bytes.size(); ++j) {
            EXPECT_EQ(decodeChunks({bytes.first(i), bytes.sliced(i, j - i), bytes.sliced(j)}),
                      "a" + bullet + "\n")
                << i << " " << j;
        }
    }
}

// However the stream is cut, the text is the text of the whole stream.
TEST(Utf8StreamDecoder, AnyCutGivesTheWholeText) {
    const QByteArray samples[] = {
        "\xe2\x97\x8f\xf0\x9f\x98\x80\xc3\xa9z",
        "\xe2\x97\xe2\x97\x8f\xff\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\x80",
        "\xf0\x9f\x98\xf0\x9f\x98\x80\xf4\x90\x80\x80\xc2",
        "\xef\xbb\xbf\xef\xbb\xbf\xf0",
    };
    for (const auto& sample : samples) {
        const QString whole = decodeChunks({sample});
        for (qsizetype i = 0; i <= sample.size(); ++i) {
            for (qsizetype j = i; j <= sample.size(); ++j) {
                ASSERT_EQ(
                    decodeChunks({sample.first(i), sample.sliced(i, j - i), sample.sliced(j)}),
                    whole)
                    << sample.toHex().constData() << " cut at " << i << " and " << j;
            }
        }
    }
}

}  // namespace
}  // namespace nmt
