#pragma once

// The header's version line: the short version string, else the build version, else "?".

#include <QString>
#include <QVariantMap>

namespace nmt::ui {

inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
inline const QString buildVersionKey = QStringLiteral("CFBundleVersion");

// A key counts only when it is present and holds text.
QString versionString(const QVariantMap& info);
// "Version " and the version string.
QString versionLine(const QVariantMap& info);

}  // namespace nmt::ui
