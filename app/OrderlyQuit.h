#pragma once

// Quitting while diagnostics run: each running script is stopped as Cancel stops it, so that it
// still writes its report, and the background work (the pollers' queues) is told to stop; the
// application waits a few seconds at most for the scripts to exit and the background work to
// return before it quits. A second request during the wait changes nothing.

#include "diagnostics/DiagnosticRunners.h"
#include "platform/Dispatch.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace nmt {

class OrderlyQuit : public QObject {
    Q_OBJECT

public:
    // Stops one object's background work; calls `stopped` on the main thread once nothing of it
    // runs any more.
    using BackgroundWork = std::function<void(std::function<void()> stopped)>;
    // Whether every background work had stopped when the quit came.
    enum class Background { stopped, stillRunning };

    // `quit` ends the event loop; the wait is timed on `mainQueue`.
    OrderlyQuit(const DiagnosticRunners& runners, std::shared_ptr<platform::Queue> mainQueue,
                std::function<void(Background)> quit, std::vector<BackgroundWork> background = {},
                QObject* parent = nullptr);

    void request();
    bool quitting() const { return quitting_; }
    // `quit` has been called.
    bool finished() const { return finished_; }

    static constexpr auto longestWait = std::chrono::seconds(5);

private:
    void quitWhenNothingRuns();
    void finish();

    const std::vector<std::shared_ptr<ScriptRunner>> runners_;
    const std::shared_ptr<platform::Queue> mainQueue_;
    const std::function<void(Background)> quit_;
    const std::vector<BackgroundWork> background_;
    // What the queued replies hold instead of the object, which they may outlive.
    const std::shared_ptr<OrderlyQuit*> self_ = std::make_shared<OrderlyQuit*>(this);
    std::size_t backgroundStopped_ = 0;
    bool quitting_ = false;
    bool finished_ = false;
};

}  // namespace nmt
