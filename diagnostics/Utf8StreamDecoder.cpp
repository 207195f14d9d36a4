#include "diagnostics/Utf8StreamDecoder.h"

namespace nmt {
namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many bytes the sequence that this byte leads has; 0 when it leads none.
qsizetype sequenceLength(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return 2;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return 3;
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return 4;
    }
    return 0;
}

// Where the sequence cut off by the end of the bytes begins; the size when nothing is cut.
qsizetype cutSequenceStart(QByteArrayView bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype i = size - 1; i >= 0 && i >= size - 3; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!isContinuation(byte)) {
            return sequenceLength(byte) > size - i ? i : size;
        }
    }
    return size;
}

}  // namespace

QString Utf8StreamDecoder::decode(QByteArrayView chunk) {
    if (chunk.isEmpty()) {
        return {};
    }
    QByteArrayView bytes = chunk;
    if (!pending_.isEmpty()) {
        pending_.append(chunk);
        bytes = pending_;
    }
    const qsizetype cut = cutSequenceStart(bytes);
    QString text = decoder_.decode(bytes.first(cut));
    pending_ = bytes.sliced(cut).toByteArray();
    return text;
}

QString Utf8StreamDecoder::finish() {
    QString text = decoder_.decode(pending_);
    pending_.clear();
    return text;
}

}  // namespace nmt
