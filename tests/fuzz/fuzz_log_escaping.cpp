// A trace line as the debug log file holds it: whatever the line holds (a window title is
// anyone's text), the escaped form is one line with no control, separator or bidirectional
// character, and it reads back to exactly the line. The input is read as UTF-8 and as raw UTF-16,
// so that lone surrogates and every control are tried.

#include "debuglog/LogEscaping.h"

#include <cstdlib>
#include <vector>

namespace {

bool forbidden(char16_t u) {
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The escapes undone: \\ \n \r \t \xHH \uHHHH.
QString unescaped(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\')) {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) {
            std::abort();  // a lone backslash at the end
        }
        const char16_t kind = text[i].unicode();
        if (kind == u'\\') {
            out += QLatin1Char('\\');
        } else if (kind == u'n') {
            out += QLatin1Char('\n');
        } else if (kind == u'r') {
            out += QLatin1Char('\r');
        } else if (kind == u't') {
            out += QLatin1Char('\t');
        } else if (kind == u'x' || kind == u'u') {
            const qsizetype digits = kind == u'x' ? 2 : 4;
            const QString hex = text.mid(i + 1, digits);
            bool ok = false;
            const uint value = hex.toUInt(&ok, 16);
            if (!ok || hex.size() != digits) {
                std::abort();
            }
            out += QChar(char16_t(value));
            i += digits;
        } else {
            std::abort();  // an escape the writer never makes
        }
    }
    return out;
}

void check(const QString& line) {
    const QString escaped = nmt::escapedForLogFile(line);
    for (const QChar c : escaped) {
        if (forbidden(c.unicode())) {
            std::abort();
        }
    }
    if (unescaped(escaped) != line) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    }
    check(QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size())));
    return 0;
}
