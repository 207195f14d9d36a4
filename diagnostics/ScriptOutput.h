#pragma once

#include "diagnostics/ChunkedText.h"

namespace nmt {

// What a run's script wrote: its standard output and standard error together, in the order the
// pipe delivered them, decoded as UTF-8, kept in blocks that are never copied again as the run
// goes on. A runner publishes it as logBuffer.
using ScriptOutput = ChunkedText;

}  // namespace nmt
