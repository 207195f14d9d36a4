#pragma once

// The RDP clients tracked on an X11 desktop: FreeRDP 2 and 3 (their X11 and SDL clients) and
// Remmina, and the executables the user names besides them.

#include "platform/RemoteClient.h"

#include <QStringList>

namespace nmt::platform {

// The environment variable that names more client executables, separated by commas.
inline constexpr const char* extraClientsVariable = "NORVANE_RDP_CLIENTS";

struct ExtraClients {
    QStringList names;     // usable executable names, in the order given, without repeats
    QStringList rejected;  // entries that cannot be an executable's name
};

// Reads the variable's value: names are trimmed; an empty entry is skipped; a name with a slash,
// a control character or more than 255 bytes is rejected, as is everything past the 16th name.
ExtraClients parseExtraClients(const QString& value);

RemoteClient linuxRdpClients(const QStringList& extraExecutables = {});

}  // namespace nmt::platform
