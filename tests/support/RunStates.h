#pragma once

// Short builders for run states, and how a test failure prints them.

#include "diagnostics/RunState.h"

#include <ostream>

namespace nmt {

inline RunState runningState(ScriptCatalog script) {
    return {RunState::Running{script}};
}
inline RunState completedState(ScriptCatalog script, std::int32_t exitCode) {
    return {RunState::Completed{script, exitCode}};
}
inline RunState failedState(ScriptCatalog script, LaunchError error) {
    return {RunState::Failed{script, std::move(error)}};
}

inline void PrintTo(const RunState& state, std::ostream* os) {
    std::visit(
        [os](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, RunState::Idle>) {
                *os << "idle";
            } else {
                *os << title(s.script).toStdString();
                if constexpr (std::is_same_v<S, RunState::Running>) {
                    *os << " running";
                } else if constexpr (std::is_same_v<S, RunState::Completed>) {
                    *os << " completed " << s.exitCode;
                } else {
                    *os << " failed: " << s.error.description().toStdString();
                }
            }
        },
        state.value);
}

}  // namespace nmt
