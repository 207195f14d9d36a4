#include "platform/WindowsApp.h"

namespace nmt::platform {

RemoteClient windowsApp() {
    RemoteClient client;
    client.lookup = BundleIdentifier{remoteClientBundleIdentifier};
    client.displayName = remoteClientProcessName;
    // Its own windows that are not sessions.
    client.excludedTitles = {
        QStringLiteral("Connection Center"), QStringLiteral("Devices"),
        QStringLiteral("Options"),           QStringLiteral("RemoteApps"),
        QStringLiteral("Preferences"),       QStringLiteral("About"),
    };
    client.excludedTitleFragments = remoteInputMethodTitleFragments();
    client.detectionHelp = QStringLiteral(
        "Session detection uses Accessibility queries against Microsoft Windows App, falling back "
        "to Apple Events through System Events when the AX path returns empty.");
    client.scriptProcessNames = {remoteClientProcessName};
    return client;
}

}  // namespace nmt::platform
