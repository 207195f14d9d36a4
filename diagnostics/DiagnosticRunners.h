#pragma once

// The application's script runners: one per diagnostic, made together with the same ports and
// script folder, and found by their diagnostic. A copy shares the runners; they live as long as
// the last copy.

#include "diagnostics/ScriptCatalog.h"
#include "diagnostics/ScriptRunner.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace nmt {

class DiagnosticRunners {
public:
    // One runner per diagnostic, made in catalogue order; the scripts are told the RDP client's
    // process names.
    DiagnosticRunners(ScriptRunner::Ports ports, const QString& scriptDirectory,
                      const QStringList& clientProcesses = {});

    const std::shared_ptr<ScriptRunner>& runner(ScriptCatalog script) const {
        return runners_.at(script);
    }
    const std::shared_ptr<ScriptRunner>& reachRunner() const {
        return runner(ScriptCatalog::connectorReach);
    }
    const std::shared_ptr<ScriptRunner>& monitorRunner() const {
        return runner(ScriptCatalog::networkMonitor);
    }
    const std::shared_ptr<ScriptRunner>& traceRouteRunner() const {
        return runner(ScriptCatalog::traceRoute);
    }

    // Every runner, in catalogue order.
    std::vector<std::shared_ptr<ScriptRunner>> all() const;

private:
    std::map<ScriptCatalog, std::shared_ptr<ScriptRunner>> runners_;
};

}  // namespace nmt
