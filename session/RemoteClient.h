#pragma once

#include <QString>

namespace nmt {

// Microsoft Windows App, whose windows are the sessions on macOS.
inline const QString remoteClientBundleIdentifier = QStringLiteral("com.microsoft.rdc.macos");
inline const QString remoteClientProcessName = QStringLiteral("Windows App");

// The client whose windows are the sessions, as the platform identifies it: the key its running
// instances are looked up by, and the name the trace lines and the System Events script use.
struct RemoteClient {
    QString bundleIdentifier = remoteClientBundleIdentifier;
    QString processName = remoteClientProcessName;
    bool operator==(const RemoteClient&) const = default;
};

}  // namespace nmt
