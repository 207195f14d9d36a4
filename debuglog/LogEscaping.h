#pragma once

#include <QString>

namespace nmt {

// A trace line as the debug log file holds it: nothing in it can end it, pass for the start of
// another, or show the rest in another order. Control characters, C1 controls, the Unicode line
// and paragraph separators and the bidirectional controls become escapes ("\n", "\x1B",
// "\u2028", "\u202E"), and a backslash becomes "\\", so that the text can be read back exactly.
QString escapedForLogFile(const QString& line);

}  // namespace nmt
