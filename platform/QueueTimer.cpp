#include "platform/QueueTimer.h"

namespace nmt::platform {

QueueTimer::QueueTimer(std::weak_ptr<Queue> queue, const Clock& clock)
    : queue_(std::move(queue)), clock_(clock) {}

void QueueTimer::schedule(TimePoint deadline, Duration interval, Duration leeway) {
    std::unique_lock lock(mutex_);
    if (cancelled_) {
        return;
    }
    interval_ = interval;
    leeway_ = std::max(leeway, Duration::zero());
    due_ = deadline;
    scheduled_ = true;
    const auto generation = ++generation_;
    const bool armNow = resumed_;
    const auto kept = leeway_;
    lock.unlock();
    if (armNow) {
        arm(generation, deadline, kept);
    }
}

void QueueTimer::setEventHandler(Work handler) {
    {
        std::lock_guard lock(mutex_);
        std::swap(handler_, handler);
    }
    // The old handler's captures are released outside the lock: their destructors may use us.
}

void QueueTimer::resume() {
    std::unique_lock lock(mutex_);
    if (cancelled_ || resumed_) {
        return;
    }
    resumed_ = true;
    if (!scheduled_) {
        return;
    }
    const auto generation = generation_;
    const auto due = due_;
    const auto leeway = leeway_;
    lock.unlock();
    arm(generation, due, leeway);
}

void QueueTimer::cancel() {
    Work released;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        std::swap(handler_, released);
        ++generation_;
    }
}

void QueueTimer::arm(std::uint64_t generation, TimePoint due, Duration leeway) {
    auto queue = queue_.lock();
    if (!queue) {
        return;
    }
    const auto delay =
        std::max(Duration::zero(), std::chrono::duration_cast<Duration>(due - clock_.now()));
    queue->asyncAfterWithLeeway(delay, leeway, [weak = weak_from_this(), generation] {
        if (auto self = weak.lock()) {
            self->fire(generation);
        }
    });
}

void QueueTimer::fire(std::uint64_t generation) {
    Work handler;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) {
            return;
        }
        // Ticks that came due while this event waited for the queue merge into it.
        const auto interval = interval_;
        const auto now = clock_.now();
        if (interval > Duration::zero() && due_ + interval <= now) {
            due_ += ((now - due_) / interval) * interval;
        }
        handler = handler_;
    }
    if (handler) {
        handler();
    }

    std::unique_lock lock(mutex_);
    if (generation != generation_ || interval_ <= Duration::zero()) {
        return;
    }
    const auto now = clock_.now();
    const auto interval = interval_;
    if (due_ + interval <= now) {
        // Ticks came due while the handler ran: one event for all of them, then back on the
        // original schedule.
        due_ += ((now - due_) / interval) * interval;
    } else {
        due_ += interval;
    }
    const auto due = due_;
    const auto leeway = leeway_;
    lock.unlock();
    arm(generation, due, leeway);
}

}  // namespace nmt::platform
