#include "platform/linux/RdpClients.h"

namespace nmt::platform {
namespace {

constexpr qsizetype maximumExtraClients = 16;
constexpr qsizetype maximumNameBytes = 255;  // NAME_MAX

bool isExecutableName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.toUtf8().size() > maximumNameBytes) {
        return false;
    }
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

ExtraClients parseExtraClients(const QString& value) {
    ExtraClients result;
    for (const QString& entry : value.split(QLatin1Char(','))) {
        const QString name = entry.trimmed();
        if (name.isEmpty()) {
            continue;
        }
        if (!isExecutableName(name) || result.names.size() == maximumExtraClients) {
            result.rejected.append(name);
        } else if (!result.names.contains(name)) {
            result.names.append(name);
        }
    }
    return result;
}

RemoteClient linuxRdpClients(const QStringList& extraExecutables) {
    // FreeRDP 2 and 3, each with its X11 and SDL client, and Remmina, whose RDP sessions run
    // inside its own process.
    QStringList executables{
        QStringLiteral("xfreerdp"),     QStringLiteral("xfreerdp3"), QStringLiteral("sdl-freerdp"),
        QStringLiteral("sdl-freerdp3"), QStringLiteral("remmina"),
    };
    for (const QString& name : extraExecutables) {
        if (!executables.contains(name)) {
            executables.append(name);
        }
    }

    RemoteClient client;
    client.lookup = Executables{executables};
    client.displayName = QStringLiteral("RDP client");
    // Remmina's own windows that are ordinary top-level windows, as Remmina 1.4 shows them: its
    // main window (in its normal and its kiosk form) and its preferences. Its other windows
    // (about, the connection profile editor, prompts) are dialogs, which never count here.
    client.excludedTitles = {
        QStringLiteral("Remmina Remote Desktop Client"),
        QStringLiteral("Remmina Kiosk"),
        QStringLiteral("Remmina Preferences"),
    };
    // Input-method and text-services windows of the remote Windows system, which a client shows
    // as windows of its own when it runs remote applications.
    client.excludedTitleFragments = remoteInputMethodTitleFragments();
    client.detectionHelp = QStringLiteral(
        "Session detection reads the windows of FreeRDP (xfreerdp, xfreerdp3, sdl-freerdp, "
        "sdl-freerdp3) and Remmina from the window manager; Remmina's main window and dialogs are "
        "never sessions.");
    client.scriptProcessNames = executables;
    return client;
}

}  // namespace nmt::platform
