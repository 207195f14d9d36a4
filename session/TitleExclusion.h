#pragma once

#include <QString>

namespace nmt {

// True when a window title is never a session: the client's own non-session windows, this
// application's windows, placeholders, and input-method windows of the remote system.
bool isExcludedTitle(const QString& title);

}  // namespace nmt
