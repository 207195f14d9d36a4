#include "ui/mainwindow/ActiveRunner.h"

namespace nmt::ui {
namespace {

using TimeOf = std::optional<QDateTime> RunnerActivity::*;

// Strictly later only; an absent time is earlier than every present one.
bool later(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (!a) {
        return false;
    }
    return !b || *a > *b;
}

// The best of the candidates that pass `eligible`, by `time`; absent when none passes.
template <typename Eligible>
std::optional<std::size_t> latestBy(std::span<const RunnerActivity> candidates, TimeOf time,
                                    Eligible eligible) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!eligible(candidates[i])) {
            continue;
        }
        if (!best || later(candidates[i].*time, candidates[*best].*time)) {
            best = i;
        }
    }
    return best;
}

}  // namespace

std::size_t activeRunnerIndex(std::span<const RunnerActivity> candidates) {
    const auto running = latestBy(candidates, &RunnerActivity::lastStarted,
                                  [](const RunnerActivity& c) { return c.running; });
    if (running) {
        return *running;
    }
    const auto ended = *latestBy(candidates, &RunnerActivity::lastCompleted,
                                 [](const RunnerActivity&) { return true; });
    return candidates[ended].lastCompleted ? ended : 0;
}

}  // namespace nmt::ui
