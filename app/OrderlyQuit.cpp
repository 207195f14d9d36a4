#include "app/OrderlyQuit.h"

#include <algorithm>

namespace nmt {

OrderlyQuit::OrderlyQuit(const DiagnosticRunners& runners,
                         std::shared_ptr<platform::Queue> mainQueue, std::function<void()> quit,
                         QObject* parent)
    : QObject(parent),
      runners_(runners.all()),
      mainQueue_(std::move(mainQueue)),
      quit_(std::move(quit)) {
    for (const auto& runner : runners_) {
        connect(runner.get(), &ScriptRunner::stateChanged, this, &OrderlyQuit::quitWhenNothingRuns);
    }
}

void OrderlyQuit::request() {
    if (quitting_) {
        return;
    }
    quitting_ = true;
    for (const auto& runner : runners_) {
        runner->cancel();
    }
    // A script that ignores the request, or is slow to write its report, does not hold the quit.
    mainQueue_->asyncAfter(longestWait, [self = QPointer(this)] {
        if (self) {
            self->finish();
        }
    });
    quitWhenNothingRuns();
}

void OrderlyQuit::quitWhenNothingRuns() {
    const bool running = std::any_of(runners_.begin(), runners_.end(), [](const auto& runner) {
        return runner->state().isRunning();
    });
    if (quitting_ && !running) {
        finish();
    }
}

void OrderlyQuit::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    quit_();
}

}  // namespace nmt
