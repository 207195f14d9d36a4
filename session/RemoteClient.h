#pragma once

#include "platform/RemoteClient.h"

#include <QString>

namespace nmt {

// Microsoft Windows App, whose windows are the sessions on macOS.
inline const QString remoteClientBundleIdentifier = QStringLiteral("com.microsoft.rdc.macos");
inline const QString remoteClientProcessName = QStringLiteral("Windows App");

// What the platform says the client is (Windows App unless it says otherwise).
using platform::RemoteClient;

}  // namespace nmt
