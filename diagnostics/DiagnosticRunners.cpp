#include "diagnostics/DiagnosticRunners.h"

namespace nmt {

DiagnosticRunners::DiagnosticRunners(ScriptRunner::Ports ports, const QString& scriptDirectory,
                                     const QStringList& clientProcesses) {
    for (ScriptCatalog script : allScripts) {
        runners_.emplace(script, ScriptRunner::create(ports, scriptDirectory, clientProcesses));
    }
}

std::vector<std::shared_ptr<ScriptRunner>> DiagnosticRunners::all() const {
    std::vector<std::shared_ptr<ScriptRunner>> result;
    for (ScriptCatalog script : allScripts) {
        result.push_back(runner(script));
    }
    return result;
}

}  // namespace nmt
