#include "diagnostics/ChunkedText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace nmt {
namespace {

constexpr qsizetype block = ChunkedText::blockCharacters;
constexpr qsizetype whole = ChunkedText::wholePieceCharacters;

// `n` characters that tell their own position apart.
QString numbered(qsizetype from, qsizetype n) {
    QString text;
    text.reserve(n);
    for (qsizetype i = from; i < from + n; ++i) {
        text += QChar(u'a' + char16_t(i % 26));
    }
    return text;
}

// Small pieces gathered across a block's bound, large ones kept whole, and both mixed: the whole
// text, the characters on each side of every edge, and copies across edges read back as they
// were appended.
TEST(ChunkedText, ReadsBackWhatWasAppended) {
    struct Case {
        const char* name;
        std::vector<qsizetype> pieces;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"small pieces", {1, 2, 3, 100}},
        {"small pieces past a block", std::vector<qsizetype>(17, whole - 1)},
        {"one large piece", {whole}},
        {"large pieces", {3 * block, whole, block + 1}},
        {"mixed", {10, 70'000, 10, whole - 1, 5000, 3, block - 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkedText text;
        QString expected;
        std::vector<qsizetype> edges{0, block, 2 * block};
        for (const qsizetype n : c.pieces) {
            const QString piece = numbered(expected.size(), n);
            text.append(piece);
            expected += piece;
            edges.push_back(expected.size());
        }
        ASSERT_EQ(text.size(), expected.size());
        EXPECT_EQ(text.isEmpty(), expected.isEmpty());
        EXPECT_EQ(text.toString(), expected);
        for (const qsizetype edge : edges) {
            for (const qsizetype at : {edge - 1, edge}) {
                if (at >= 0 && at < expected.size()) {
                    EXPECT_EQ(text.at(at), expected.at(at)) << at;
                }
            }
            const qsizetype from = std::max<qsizetype>(0, edge - 3);
            const qsizetype n = std::min<qsizetype>(7, expected.size() - from);
            if (n > 0) {
                EXPECT_EQ(text.mid(from, n), expected.mid(from, n)) << from;
            }
        }
    }
}

// A large piece is kept as it is, however its source goes on.
TEST(ChunkedText, KeepsAPieceItsSourceChangesAfterwards) {
    ChunkedText text;
    QString piece = numbered(0, 2 * whole);
    text.append(piece);
    piece[0] = u'X';
    piece.append(u"more");
    EXPECT_EQ(text.toString(), numbered(0, 2 * whole));
}

TEST(ChunkedText, ClearStartsAfresh) {
    ChunkedText text;
    text.append(numbered(0, block + 10));
    text.clear();
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(text.toString(), QString());
    text.append(u"again");
    EXPECT_EQ(text.toString(), "again");
    EXPECT_EQ(text.at(4), u'n');
}

}  // namespace
}  // namespace nmt
