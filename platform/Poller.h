#pragma once

// A serial queue with one repeating timer on it: what both pollers are built on. The timer is
// made, scheduled and replaced on the queue itself; the tick runs there too, and its owner hands
// results to the main queue. Destroying the poller destroys the queue first (pending work dropped,
// a running tick waited for), so no tick runs afterwards.

#include "platform/Dispatch.h"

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

    // For work that must not keep the queue alive.
    std::weak_ptr<Queue> weakQueue() const { return queue_; }

private:
    // Touched only on the queue, and by the destructor once the queue's thread is gone.
    struct OnQueue {
        std::shared_ptr<TimerSource> timer;
    };

    const Clock& clock_;
    std::shared_ptr<Queue> queue_;
    const std::shared_ptr<OnQueue> onQueue_ = std::make_shared<OnQueue>();
};

}  // namespace nmt::platform
