#pragma once

// UTF-8 text arriving in chunks cut anywhere. A sequence cut at the end of a chunk waits for the
// next one; invalid bytes become U+FFFD; a sequence still incomplete at the end of the stream
// becomes U+FFFD. Decoding a stream in chunks gives the same text as decoding it whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace nmt {

class Utf8StreamDecoder {
public:
    QString decode(QByteArrayView chunk);
    // The end of the stream.
    QString finish();

private:
    // Qt's stateful decoding loses valid text after a cut sequence that turns out invalid, so
    // the cut bytes are kept here and each decoded piece ends on a sequence boundary.
    QByteArray pending_;
    QStringDecoder decoder_{QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom};
};

}  // namespace nmt
