#include "diagnostics/ChildEnvironment.h"

namespace nmt {

platform::Environment childEnvironment(platform::Environment own, const QString& home,
                                       const QString& user) {
    own.try_emplace(QStringLiteral("HOME"), home);
    own.try_emplace(QStringLiteral("USER"), user);
    own.try_emplace(QStringLiteral("PATH"), defaultScriptPath);
    own.insert_or_assign(QStringLiteral("TERM"), QStringLiteral("dumb"));
    return own;
}

}  // namespace nmt
