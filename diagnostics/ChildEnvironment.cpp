#include "diagnostics/ChildEnvironment.h"

#include <QFile>

namespace nmt {

platform::Environment childEnvironment(platform::Environment own, const QString& home,
                                       const QString& user, const QStringList& clientProcesses) {
    own.try_emplace("HOME", QFile::encodeName(home));
    own.try_emplace("USER", user.toLocal8Bit());
    own.try_emplace("PATH", defaultScriptPath);
    if (!clientProcesses.isEmpty()) {
        own.try_emplace(clientProcessVariable,
                        QFile::encodeName(clientProcesses.join(QLatin1Char(','))));
    }
    own.insert_or_assign("TERM", "dumb");
    return own;
}

}  // namespace nmt
