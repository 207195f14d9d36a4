#pragma once

// Quitting while diagnostics run: each running script is stopped as Cancel stops it, so that it
// still writes its report, and the application waits a few seconds for them to exit before it
// quits. A second request during the wait changes nothing.

#include "diagnostics/DiagnosticRunners.h"
#include "platform/Dispatch.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace nmt {

class OrderlyQuit : public QObject {
    Q_OBJECT

public:
    // `quit` ends the event loop; the wait is timed on `mainQueue`.
    OrderlyQuit(const DiagnosticRunners& runners, std::shared_ptr<platform::Queue> mainQueue,
                std::function<void()> quit, QObject* parent = nullptr);

    void request();
    bool quitting() const { return quitting_; }

    static constexpr auto longestWait = std::chrono::seconds(5);

private:
    void quitWhenNothingRuns();
    void finish();

    const std::vector<std::shared_ptr<ScriptRunner>> runners_;
    const std::shared_ptr<platform::Queue> mainQueue_;
    const std::function<void()> quit_;
    bool quitting_ = false;
    bool finished_ = false;
};

}  // namespace nmt
