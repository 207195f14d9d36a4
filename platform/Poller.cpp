#include "platform/Poller.h"

namespace nmt::platform {

Poller::Poller(Dispatcher& dispatch, const QString& label, QualityOfService qos)
    : clock_(dispatch.clock()), queue_(dispatch.makeSerialQueue(label, qos)) {}

Poller::~Poller() {
    queue_.reset();
    if (onQueue_->timer) {
        onQueue_->timer->cancel();
    }
}

void Poller::start(Duration firstDelay, Duration interval, Duration leeway, Work tick) {
    // Runs on the queue, which therefore exists; taking a reference to it here would let its last
    // owner go on its own thread.
    queue_->async([queue = queue_.get(), state = onQueue_, &clock = clock_, firstDelay, interval,
                   leeway, tick = std::move(tick)] {
        if (state->timer) {
            state->timer->cancel();
        }
        auto timer = queue->makeTimer();
        timer->schedule(clock.now() + firstDelay, interval, leeway);
        timer->setEventHandler(tick);
        timer->resume();
        state->timer = std::move(timer);
    });
}

}  // namespace nmt::platform
