#pragma once

#include <QString>

namespace nmt {

// Microsoft Windows App, whose windows are the sessions.
inline const QString remoteClientBundleIdentifier = QStringLiteral("com.microsoft.rdc.macos");
inline const QString remoteClientProcessName = QStringLiteral("Windows App");

}  // namespace nmt
