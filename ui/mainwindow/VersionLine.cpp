#include "ui/mainwindow/VersionLine.h"

namespace nmt::ui {

QString versionString(const platform::ApplicationVersion& version) {
    return version.shortVersion.value_or(version.buildVersion.value_or(QStringLiteral("?")));
}

QString versionLine(const platform::ApplicationVersion& version) {
    return QStringLiteral("Version ") + versionString(version);
}

}  // namespace nmt::ui
