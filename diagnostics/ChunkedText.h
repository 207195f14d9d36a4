#pragma once

// Text that grows only at its end, kept in blocks: appending never moves what is already stored,
// so a long run's output costs its own size once, instead of being copied again each time one
// buffer outgrows its room. A large piece becomes a block of its own as it is (Qt's text is
// shared, so it is not copied at all); small pieces are gathered into blocks of a bounded size.
// Read by position, or copied out in pieces.

#include <QString>
#include <QStringView>

#include <vector>

namespace nmt {

class ChunkedText {
public:
    void append(const QString& text);
    void append(QStringView text);
    void clear();

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    QChar at(qsizetype position) const;
    // A copy of `length` characters from `position`, both within the text.
    QString mid(qsizetype position, qsizetype length) const;
    QString toString() const { return mid(0, size_); }
    // Whether it is `text`, character for character.
    friend bool operator==(const ChunkedText& chunked, const QString& text);

    // Pieces of at least this many characters are kept as they come.
    static constexpr qsizetype wholePieceCharacters = 4 * 1024;
    // The most characters a block of gathered small pieces holds.
    static constexpr qsizetype blockCharacters = 64 * 1024;

private:
    // The block that holds `position`.
    std::size_t blockAt(qsizetype position) const;

    std::vector<QString> blocks_;
    std::vector<qsizetype> starts_;  // where each block starts in the text
    bool lastGathers_ = false;       // whether small pieces go on into the last block
    qsizetype size_ = 0;
};

}  // namespace nmt
