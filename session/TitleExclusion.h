#pragma once

#include "platform/RemoteClient.h"

#include <QString>

namespace nmt {

// True when a window title is never a session: the client's own non-session windows and the
// remote system's input-method windows (both the client's rules), this application's windows,
// and placeholders.
bool isExcludedTitle(const QString& title, const platform::RemoteClient& client);

}  // namespace nmt
