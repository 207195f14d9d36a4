#pragma once

#include "platform/Processes.h"

#include <QString>
#include <QStringList>

namespace nmt {

// The search path a script gets when the application has none.
inline const QByteArray defaultScriptPath =
    QByteArrayLiteral("/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin:/usr/sbin:/sbin");

// The variable that tells the scripts the RDP client's process names, separated by commas.
inline constexpr const char* clientProcessVariable = "NORVANE_RDP_CLIENT_PROCESS";

// A script's environment: the application's own, with HOME, USER and PATH supplied when absent
// (an empty value counts as present), the tracked client's process names when given and absent
// (one the user set wins), and TERM "dumb". What the application had goes on byte for byte.
platform::Environment childEnvironment(platform::Environment own, const QString& home,
                                       const QString& user,
                                       const QStringList& clientProcesses = {});

}  // namespace nmt
