#include "diagnostics/ChunkedText.h"

#include <algorithm>

namespace nmt {

void ChunkedText::append(const QString& text) {
    if (text.size() < wholePieceCharacters) {
        append(QStringView(text));
        return;
    }
    starts_.push_back(size_);
    // A piece that holds far more room than text (decoded from many multi-byte characters) is
    // kept at its own size.
    blocks_.push_back(text.capacity() > text.size() + text.size() / 4
                          ? QString(text.constData(), text.size())
                          : text);
    lastGathers_ = false;
    size_ += text.size();
}

void ChunkedText::append(QStringView text) {
    while (!text.isEmpty()) {
        if (!lastGathers_ || blocks_.back().size() == blockCharacters) {
            starts_.push_back(size_);
            blocks_.emplace_back();
            lastGathers_ = true;
        }
        QString& last = blocks_.back();
        const qsizetype piece = std::min(text.size(), blockCharacters - last.size());
        if (last.capacity() < last.size() + piece) {
            // Room grows by doubling, up to the block's bound: a short output stays small.
            last.reserve(std::min(blockCharacters, std::max(last.size() + piece, 2 * last.size())));
        }
        last.append(text.first(piece));
        size_ += piece;
        text = text.sliced(piece);
    }
}

void ChunkedText::clear() {
    blocks_.clear();
    starts_.clear();
    lastGathers_ = false;
    size_ = 0;
}

std::size_t ChunkedText::blockAt(qsizetype position) const {
    return std::size_t(std::upper_bound(starts_.begin(), starts_.end(), position) -
                       starts_.begin()) -
           1;
}

QChar ChunkedText::at(qsizetype position) const {
    const std::size_t block = blockAt(position);
    return blocks_[block].at(position - starts_[block]);
}

QString ChunkedText::mid(qsizetype position, qsizetype length) const {
    QString copy;
    copy.reserve(length);
    for (std::size_t block = length > 0 ? blockAt(position) : 0; length > 0; ++block) {
        const qsizetype offset = position - starts_[block];
        const qsizetype piece = std::min(length, blocks_[block].size() - offset);
        copy.append(QStringView(blocks_[block]).sliced(offset, piece));
        position += piece;
        length -= piece;
    }
    return copy;
}

bool operator==(const ChunkedText& chunked, const QString& text) {
    if (chunked.size_ != text.size()) {
        return false;
    }
    qsizetype position = 0;
    for (const QString& block : chunked.blocks_) {
        if (QStringView(block) != QStringView(text).sliced(position, block.size())) {
            return false;
        }
        position += block.size();
    }
    return true;
}

}  // namespace nmt
