#pragma once

// How test failures print Qt text: readable, not as bytes.

#include "diagnostics/ChunkedText.h"

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    }
    *os << ']';
}

namespace nmt {

// A runner's output prints as the text it holds.
inline void PrintTo(const ChunkedText& text, std::ostream* os) {
    ::PrintTo(text.toString(), os);
}

}  // namespace nmt
