#pragma once

#include "session/SessionInfo.h"

#include <variant>
#include <vector>

namespace nmt {

// The outcome of one detection pass.
struct DetectorStatus {
    struct Sessions {
        std::vector<SessionInfo> list;
        bool operator==(const Sessions&) const = default;
    };
    struct NeedsAXPermission {
        bool operator==(const NeedsAXPermission&) const = default;
    };
    struct NeedsAEPermission {
        bool operator==(const NeedsAEPermission&) const = default;
    };
    struct AppNotRunning {
        bool operator==(const AppNotRunning&) const = default;
    };
    struct NoActiveSession {
        bool operator==(const NoActiveSession&) const = default;
    };

    std::variant<Sessions, NeedsAXPermission, NeedsAEPermission, AppNotRunning, NoActiveSession>
        value = AppNotRunning{};

    static DetectorStatus sessions(std::vector<SessionInfo> list) {
        return {Sessions{std::move(list)}};
    }
    static DetectorStatus needsAXPermission() { return {NeedsAXPermission{}}; }
    static DetectorStatus needsAEPermission() { return {NeedsAEPermission{}}; }
    static DetectorStatus appNotRunning() { return {AppNotRunning{}}; }
    static DetectorStatus noActiveSession() { return {NoActiveSession{}}; }

    // The session list when this is the sessions case.
    const std::vector<SessionInfo>* sessionList() const {
        auto* s = std::get_if<Sessions>(&value);
        return s ? &s->list : nullptr;
    }
    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }

    bool operator==(const DetectorStatus&) const = default;
};

}  // namespace nmt
