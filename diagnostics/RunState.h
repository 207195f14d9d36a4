#pragma once

#include "diagnostics/ScriptCatalog.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace nmt {

// Why a run was refused or could not start.
struct LaunchError {
    struct ScriptNotFound {
        QString path;
        bool operator==(const ScriptNotFound&) const = default;
    };
    // The script is there but may not be run (its run permission is off, or it is a folder).
    struct ScriptNotExecutable {
        QString path;
        bool operator==(const ScriptNotExecutable&) const = default;
    };
    struct AlreadyRunning {
        bool operator==(const AlreadyRunning&) const = default;
    };
    // A launch failure reported by the platform, with its own description.
    struct Platform {
        QString description;
        bool operator==(const Platform&) const = default;
    };

    std::variant<ScriptNotFound, ScriptNotExecutable, AlreadyRunning, Platform> value;

    QString description() const;
    bool operator==(const LaunchError&) const = default;
};

struct RunState {
    struct Running {
        ScriptCatalog script;
        bool operator==(const Running&) const = default;
    };
    struct Completed {
        ScriptCatalog script;
        std::int32_t exitCode;
        bool operator==(const Completed&) const = default;
    };
    struct Failed {
        ScriptCatalog script;
        LaunchError error;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };

    std::variant<Running, Completed, Failed, Idle> value = Idle{};

    bool isRunning() const { return std::holds_alternative<Running>(value); }
    bool operator==(const RunState&) const = default;
};

inline QString LaunchError::description() const {
    if (auto* notFound = std::get_if<ScriptNotFound>(&value)) {
        return QStringLiteral("Script not found at ") + notFound->path;
    }
    if (auto* notExecutable = std::get_if<ScriptNotExecutable>(&value)) {
        return QStringLiteral("Script not executable at ") + notExecutable->path;
    }
    if (std::holds_alternative<AlreadyRunning>(value)) {
        return QStringLiteral("A script is already running");
    }
    return std::get<Platform>(value).description;
}

}  // namespace nmt
