#include "diagnostics/ChildEnvironment.h"

#include <QFile>

namespace nmt {

platform::Environment childEnvironment(platform::Environment own, const QString& home,
                                       const QString& user) {
    own.try_emplace("HOME", QFile::encodeName(home));
    own.try_emplace("USER", user.toLocal8Bit());
    own.try_emplace("PATH", defaultScriptPath);
    own.insert_or_assign("TERM", "dumb");
    return own;
}

}  // namespace nmt
