#include "platform/RemoteClient.h"

namespace nmt::platform {

QString lookupText(const RemoteClient& client) {
    if (const auto* bundle = std::get_if<BundleIdentifier>(&client.lookup)) {
        return bundle->value;
    }
    return std::get<Executables>(client.lookup).names.join(QLatin1Char(','));
}

QStringList remoteInputMethodTitleFragments() {
    return {
        QStringLiteral("Cicero"),
        QStringLiteral("CiceroUIWndFrame"),
        QStringLiteral("MSCTFIME"),
        QStringLiteral("FloatingLangBar"),
        QStringLiteral("TF_FloatingLangBar"),
        QStringLiteral("Default IME"),
        QStringLiteral("MSCTFIME UI"),
        QStringLiteral("IME_"),
        QStringLiteral("UIWndFrame"),
        QStringLiteral("CTF"),
        QStringLiteral("TSF_"),
    };
}

}  // namespace nmt::platform
