#pragma once

// A repeating timer built on a queue's delayed submission, shared by the dispatchers that have no
// timers of their own. Each tick is submitted for its time with the timer's leeway, and the queue
// decides how late within it the tick runs.

#include "platform/Dispatch.h"

#include <cstdint>
#include <mutex>

namespace nmt::platform {

class QueueTimer final : public TimerSource, public std::enable_shared_from_this<QueueTimer> {
public:
    QueueTimer(std::weak_ptr<Queue> queue, const Clock& clock);

    void schedule(TimePoint deadline, Duration interval, Duration leeway) override;
    void setEventHandler(Work handler) override;
    void resume() override;
    void cancel() override;

private:
    void arm(std::uint64_t generation, TimePoint due, Duration leeway);
    void fire(std::uint64_t generation);

    const std::weak_ptr<Queue> queue_;
    const Clock& clock_;
    mutable std::mutex mutex_;
    Work handler_;
    Duration interval_{};
    Duration leeway_{};
    TimePoint due_{};
    bool scheduled_ = false;
    bool resumed_ = false;
    bool cancelled_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace nmt::platform
