#pragma once

#include <QString>

namespace nmt {

// What a run's script wrote: its standard output and standard error together, in the order the
// pipe delivered them, decoded as UTF-8. A runner publishes it as logBuffer.
using ScriptOutput = QString;

}  // namespace nmt
