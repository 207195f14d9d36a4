#pragma once

// Which runner the Output panel follows: the running one started last; when none runs, the one
// that ended last; when none has ended since the window opened, the first.

#include <QDateTime>

#include <optional>
#include <span>

namespace nmt::ui {

struct RunnerActivity {
    bool running = false;
    std::optional<QDateTime> lastStarted;
    std::optional<QDateTime> lastCompleted;
};

// The index of the followed candidate. Absent times count as the distant past; ties go to the
// earlier candidate. `candidates` is not empty.
std::size_t activeRunnerIndex(std::span<const RunnerActivity> candidates);

}  // namespace nmt::ui
