// The output decoder: however the stream is cut into chunks, the text is the same as decoding it
// in one piece, also when decoded onto the end of a string, and valid UTF-8 comes out exactly as
// Qt decodes it.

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
    // The same pieces decoded straight onto the end of one string, as the runner's log takes them.
    nmt::Utf8StreamDecoder appending;
    QString appended;
    qsizetype at = 0;
    unsigned step = seed;
    while (at < stream.size()) {
        const qsizetype length = qsizetype(step % 7);  // includes empty chunks
        const QByteArrayView piece =
            QByteArrayView(stream).sliced(at, std::min(length, stream.size() - at));
        text += pieces.decode(piece);
        const qsizetype before = appended.size();
        if (appending.decodeAppending(piece, appended) != appended.size() - before) {
            std::abort();
        }
        at += length;
        step = step * 1103515245u + 12345u;
    }
    text += pieces.finish();
    appended += appending.finish();
    if (text != expected || appended != expected) {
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
