#pragma once

// A repeating timer built on a queue's delayed submission, shared by every dispatcher. The leeway
// is kept as given; ticks are submitted for their exact time, which any leeway allows.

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

    struct Settings {
        TimePoint deadline;
        Duration interval{};
        Duration leeway{};
        bool resumed = false;
        bool cancelled = false;
    };
    Settings settings() const;

private:
    void arm(std::uint64_t generation, TimePoint due);
    void fire(std::uint64_t generation);

    const std::weak_ptr<Queue> queue_;
    const Clock& clock_;
    mutable std::mutex mutex_;
    Work handler_;
    Settings settings_;
    TimePoint due_{};
    bool scheduled_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace nmt::platform
