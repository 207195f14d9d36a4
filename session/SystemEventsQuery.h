#pragma once

#include "debuglog/DebugCollector.h"
#include "platform/AppleEvents.h"
#include "platform/RemoteClient.h"

#include <QStringList>

namespace nmt {

struct SystemEventsNames {
    QStringList names;  // trimmed, in System Events' order, repeats kept
    bool permissionDenied = false;
};

// The AppleScript that asks System Events for the names of the client's windows.
QString systemEventsWindowNamesScript(const platform::RemoteClient& client);

// The script's output split into trimmed, non-empty lines.
QStringList splitSystemEventsOutput(const QString& output);

SystemEventsNames querySystemEventsWindowNames(platform::AppleEventsPort& appleEvents,
                                               const platform::RemoteClient& client,
                                               DebugCollector* collector);

}  // namespace nmt
