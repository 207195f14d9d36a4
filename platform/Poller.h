#pragma once

// A serial queue with one repeating timer on it: what both pollers are built on. The timer is
// made, scheduled and replaced on the queue itself; the tick runs there too, and its owner hands
// results to the main queue. Destroying the poller destroys the queue first (pending work dropped,
// a running tick waited for), so no tick runs afterwards.

#include "platform/Dispatch.h"

#include <functional>
#include <memory>

namespace nmt::platform {

class Poller {
public:
    Poller(Dispatcher& dispatch, const QString& label, QualityOfService qos);
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // From the main thread: on the queue, replaces any earlier timer by one whose first tick
    // comes `firstDelay` after the set-up runs, then one every `interval`.
    void start(Duration firstDelay, Duration interval, Duration leeway, Work tick);

    // Lets work on the queue hand more of itself to the queue; use it only within that work.
    class Continuation {
    public:
        // Does nothing once the poller has stopped.
        void after(Duration delay, std::function<void(const Continuation&)> work) const;

    private:
        friend class Poller;
        struct OnQueue;
        Continuation(Queue& queue, std::shared_ptr<OnQueue> state);
        Queue& queue_;
        std::shared_ptr<OnQueue> state_;
    };
    // From the main thread: runs `work` on the queue, unless the poller has stopped by then.
    void async(std::function<void(const Continuation&)> work);

    // From the main thread, to end the poller's work early (a quit): on the queue, after the item
    // running now, the timer is cancelled, nothing submitted through this poller runs any more,
    // and `then` runs there.
    void stop(Work then);
    // `work` made to do nothing once the poller has stopped; run it only on the queue.
    Work unlessStopped(Work work) const;

    // For work that must not keep the queue alive.
    std::weak_ptr<Queue> weakQueue() const { return queue_; }

private:
    using OnQueue = Continuation::OnQueue;

    const Clock& clock_;
    std::shared_ptr<Queue> queue_;
    const std::shared_ptr<OnQueue> onQueue_;
};

}  // namespace nmt::platform
