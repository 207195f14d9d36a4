#include "app/OrderlyQuit.h"

#include <algorithm>

namespace nmt {

OrderlyQuit::OrderlyQuit(std::vector<std::shared_ptr<ScriptRunner>> runners,
                         std::function<void()> quit, QObject* parent)
    : QObject(parent), runners_(std::move(runners)), quit_(std::move(quit)) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(longestWait);
    connect(&deadline_, &QTimer::timeout, this, &OrderlyQuit::finish);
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
    deadline_.start();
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
    deadline_.stop();
    quit_();
}

}  // namespace nmt
