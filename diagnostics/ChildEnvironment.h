#pragma once

#include "platform/Processes.h"

#include <QString>

namespace nmt {

// The search path a script gets when the application has none.
inline const QByteArray defaultScriptPath =
    QByteArrayLiteral("/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin:/usr/sbin:/sbin");

// A script's environment: the application's own, with HOME, USER and PATH supplied when absent
// (an empty value counts as present) and TERM "dumb". What the application had goes on byte for
// byte.
platform::Environment childEnvironment(platform::Environment own, const QString& home,
                                       const QString& user);

}  // namespace nmt
