// The output decoder: however the stream is cut into chunks, the text is the same as decoding it
// in one piece, and valid UTF-8 comes out exactly as Qt decodes it.

#include "diagnostics/Utf8StreamDecoder.h"

#include <QStringDecoder>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte picks the chunk lengths, the rest is the stream.
    const unsigned seed = data[0];
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    nmt::Utf8StreamDecoder whole;
    const QString expected = whole.decode(stream) + whole.finish();

    nmt::Utf8StreamDecoder pieces;
    QString text;
    qsizetype at = 0;
    unsigned step = seed;
    while (at < stream.size()) {
        const qsizetype length = qsizetype(step % 7);  // includes empty chunks
        text +=
            pieces.decode(QByteArrayView(stream).sliced(at, std::min(length, stream.size() - at)));
        at += length;
        step = step * 1103515245u + 12345u;
    }
    text += pieces.finish();
    if (text != expected) {
        std::abort();
    }

    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    const QString reference = strict.decode(stream);
    if (!strict.hasError() && reference != expected) {
        std::abort();
    }
    return 0;
}
