#pragma once

#include <QString>

namespace nmt::platform {

// The remote-desktop client whose windows are the sessions, as the platform identifies it: the
// key its running instances are looked up by, and the name the trace lines and the System Events
// script use. By default Microsoft Windows App.
struct RemoteClient {
    QString bundleIdentifier = QStringLiteral("com.microsoft.rdc.macos");
    QString processName = QStringLiteral("Windows App");
    bool operator==(const RemoteClient&) const = default;
};

}  // namespace nmt::platform
