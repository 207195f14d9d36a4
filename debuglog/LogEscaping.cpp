#include "debuglog/LogEscaping.h"

namespace nmt {
namespace {

QString hex(char16_t u, int digits) {
    return QString::number(uint(u), 16).rightJustified(digits, QLatin1Char('0')).toUpper();
}

}  // namespace

QString escapedForLogFile(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        switch (u) {
            case u'\\':
                out += QLatin1String("\\\\");
                break;
            case u'\n':
                out += QLatin1String("\\n");
                break;
            case u'\r':
                out += QLatin1String("\\r");
                break;
            case u'\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    out += QLatin1String("\\x") + hex(u, 2);
                } else if ((u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
                           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) {
                    // C1 controls, the Unicode line and paragraph separators, and the
                    // bidirectional embeddings, overrides and isolates, which would show the
                    // rest of the line, or the next ones, in another order than it holds
                    out += QLatin1String("\\u") + hex(u, 4);
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace nmt
