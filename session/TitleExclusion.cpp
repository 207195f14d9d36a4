#include "session/TitleExclusion.h"

#include <QSet>
#include <QStringList>

namespace nmt {
namespace {

const QSet<QString>& excludedExactTitles() {
    static const QSet<QString> titles{
        QStringLiteral("Connection Center"),
        QStringLiteral("Devices"),
        QStringLiteral("Options"),
        QStringLiteral("RemoteApps"),
        QStringLiteral("Preferences"),
        QStringLiteral("About"),
        QStringLiteral("-"),
        QString(),
        QStringLiteral("Norvane Session Tracker"),
        QStringLiteral("Norvane Mac Toolkit"),
    };
    return titles;
}

// Input-method and text-services windows of a remote Windows system.
const QStringList& excludedTitleFragments() {
    static const QStringList fragments{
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
    return fragments;
}

}  // namespace

bool isExcludedTitle(const QString& title) {
    const QString trimmed = title.trimmed();
    if (excludedExactTitles().contains(trimmed)) {
        return true;
    }
    const QString upper = trimmed.toUpper();
    for (const auto& fragment : excludedTitleFragments()) {
        if (upper.contains(fragment.toUpper())) {
            return true;
        }
    }
    return false;
}

}  // namespace nmt
