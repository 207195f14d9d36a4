#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <variant>

namespace nmt::platform {

// How the platform finds a client's running instances: by bundle identifier (macOS), or by the
// names of its executables (a process runs the client when its executable has one of them).
struct BundleIdentifier {
    QString value;
    bool operator==(const BundleIdentifier&) const = default;
};
struct Executables {
    QStringList names;
    bool operator==(const Executables&) const = default;
};
using ClientLookup = std::variant<BundleIdentifier, Executables>;

// The remote-desktop client whose windows are the sessions, as the platform describes it. Each
// platform supplies one (Platform::remoteClient()); every reader takes what it needs from here.
struct RemoteClient {
    ClientLookup lookup;

    // How the trace lines, the menu and the System Events script name the client.
    QString displayName;
    // Titles of the client's own windows that are never sessions (compared trimmed, exactly),
    // and fragments of the titles of the remote system's input-method windows (anywhere, in any
    // case).
    QSet<QString> excludedTitles;
    QStringList excludedTitleFragments;
    // How session detection reaches the client: the second sentence of the session card's
    // information icon.
    QString detectionHelp;
    // The process names the diagnostic scripts look for the client's connections under.
    QStringList scriptProcessNames;

    bool operator==(const RemoteClient&) const = default;
};

// Fragments of the titles of a remote Windows system's input-method and text-services windows,
// which an RDP client can show as windows of its own.
QStringList remoteInputMethodTitleFragments();

// The lookup as the trace line "... not running (bundle=...)" quotes it: the bundle identifier,
// or the executable names separated by commas.
QString lookupText(const RemoteClient& client);

}  // namespace nmt::platform
