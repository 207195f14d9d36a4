#include "session/TitleExclusion.h"

namespace nmt {
namespace {

// Placeholders and this application's own windows, whatever the client.
const QSet<QString>& alwaysExcludedTitles() {
    static const QSet<QString> titles{
        QStringLiteral("-"),
        QString(),
        QStringLiteral("Norvane Session Tracker"),
        QStringLiteral("Norvane Mac Toolkit"),
    };
    return titles;
}

}  // namespace

bool isExcludedTitle(const QString& title, const platform::RemoteClient& client) {
    const QString trimmed = title.trimmed();
    if (alwaysExcludedTitles().contains(trimmed) || client.excludedTitles.contains(trimmed)) {
        return true;
    }
    const QString upper = trimmed.toUpper();
    for (const auto& fragment : client.excludedTitleFragments) {
        if (upper.contains(fragment.toUpper())) {
            return true;
        }
    }
    return false;
}

}  // namespace nmt
