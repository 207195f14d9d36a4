#include "app/OrderlyQuit.h"

#include <algorithm>

namespace nmt {

OrderlyQuit::OrderlyQuit(const DiagnosticRunners& runners,
                         std::shared_ptr<platform::Queue> mainQueue,
                         std::function<void(Background)> quit,
                         std::vector<BackgroundWork> background, QObject* parent)
    : QObject(parent),
      runners_(runners.all()),
      mainQueue_(std::move(mainQueue)),
      quit_(std::move(quit)),
      background_(std::move(background)) {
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
    // Replies come on the main thread, where the object is destroyed too.
    const std::weak_ptr<OrderlyQuit*> self = self_;
    for (const auto& stop : background_) {
        stop([self] {
            if (auto alive = self.lock()) {
                ++(*alive)->backgroundStopped_;
                (*alive)->quitWhenNothingRuns();
            }
        });
    }
    // A script that ignores the request, or is slow to write its report, and background work
    // stuck in a call that cannot be interrupted do not hold the quit.
    mainQueue_->asyncAfter(longestWait, [self] {
        if (auto alive = self.lock()) {
            (*alive)->finish();
        }
    });
    quitWhenNothingRuns();
}

void OrderlyQuit::quitWhenNothingRuns() {
    const bool running = std::any_of(runners_.begin(), runners_.end(), [](const auto& runner) {
        return runner->state().isRunning();
    });
    if (quitting_ && !running && backgroundStopped_ == background_.size()) {
        finish();
    }
}

void OrderlyQuit::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    quit_(backgroundStopped_ == background_.size() ? Background::stopped
                                                   : Background::stillRunning);
}

}  // namespace nmt
