#pragma once

// File names as Linux holds them, bytes in no promised encoding, carried in a QString without
// loss: valid UTF-8 reads as the text it is; each byte that is not part of valid UTF-8 becomes
// the lone surrogate U+DC00 plus the byte (U+DC80 to U+DCFF), and goes back to that byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace nmt::platform {

QString decodedPath(QByteArrayView bytes);
QByteArray encodedPath(const QString& path);

// The file URL of a path, in ASCII: the path's own bytes percent-encoded. A QUrl cannot carry a
// path that is not UTF-8; this text can.
QByteArray encodedFileUrl(const QString& path);

// Whether a path's bytes are UTF-8, so that a QUrl carries it unchanged.
bool isUtf8Path(const QString& path);

}  // namespace nmt::platform
