#include "platform/linux/NativePath.h"

#include <QUrl>

namespace nmt::platform {
namespace {

constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at `i`, or 0. Overlong forms, encoded surrogates and
// code points past U+10FFFF are not valid.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        return 1;
    }
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > bytes.size() || at(i + 1) < low || at(i + 1) > high) {
        return 0;
    }
    for (qsizetype k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

QString decodedPath(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype run = 0;  // where the valid bytes not yet decoded start
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = sequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(run, i - run));
        text += QChar(char16_t(escapeBase + static_cast<unsigned char>(bytes[i])));
        run = ++i;
    }
    text += QString::fromUtf8(bytes.sliced(run));
    return text;
}

QByteArray encodedPath(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0;  // of the text not yet encoded
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path.at(i).unicode();
        const bool escaped = u >= escapeBase + 0x80 && u <= escapeBase + 0xFF &&
                             (i == 0 || !path.at(i - 1).isHighSurrogate());
        if (escaped) {
            bytes += QStringView(path).sliced(start, i - start).toUtf8();
            bytes += char(u - escapeBase);
            start = i + 1;
        }
    }
    bytes += QStringView(path).sliced(start).toUtf8();
    return bytes;
}

QByteArray encodedFileUrl(const QString& path) {
    return "file://" + encodedPath(path).toPercentEncoding("/");
}

bool isUtf8Path(const QString& path) {
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path.at(i).unicode();
        if (u >= escapeBase + 0x80 && u <= escapeBase + 0xFF &&
            (i == 0 || !path.at(i - 1).isHighSurrogate())) {
            return false;
        }
    }
    return true;
}

}  // namespace nmt::platform
