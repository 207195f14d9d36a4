#pragma once

// Microsoft Windows App, the client of the macOS edition, and so also of the simulated desktop,
// which answers as macOS would.

#include "platform/RemoteClient.h"

namespace nmt::platform {

inline const QString remoteClientBundleIdentifier = QStringLiteral("com.microsoft.rdc.macos");
inline const QString remoteClientProcessName = QStringLiteral("Windows App");

RemoteClient windowsApp();

}  // namespace nmt::platform
