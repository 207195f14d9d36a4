#pragma once

// The header's version line: the short version string, else the build version, else "?".

#include "platform/ApplicationVersion.h"

#include <QString>

namespace nmt::ui {

QString versionString(const platform::ApplicationVersion& version);
// "Version " and the version string.
QString versionLine(const platform::ApplicationVersion& version);

}  // namespace nmt::ui
