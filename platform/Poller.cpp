#include "platform/Poller.h"

namespace nmt::platform {

// Touched only on the queue, and by the destructor once the queue's thread is gone.
struct Poller::Continuation::OnQueue {
    std::shared_ptr<TimerSource> timer;
    bool stopped = false;
};

Poller::Continuation::Continuation(Queue& queue, std::shared_ptr<OnQueue> state)
    : queue_(queue), state_(std::move(state)) {}

void Poller::Continuation::after(Duration delay,
                                 std::function<void(const Continuation&)> work) const {
    // Runs on the queue, which therefore exists until the work returns.
    queue_.asyncAfter(delay, [queue = &queue_, state = state_, work = std::move(work)] {
        if (!state->stopped) {
            work(Continuation(*queue, state));
        }
    });
}

Poller::Poller(Dispatcher& dispatch, const QString& label, QualityOfService qos)
    : clock_(dispatch.clock()),
      queue_(dispatch.makeSerialQueue(label, qos)),
      onQueue_(std::make_shared<OnQueue>()) {}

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
        if (state->stopped) {
            return;
        }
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

void Poller::async(std::function<void(const Continuation&)> work) {
    queue_->async([queue = queue_.get(), state = onQueue_, work = std::move(work)] {
        if (!state->stopped) {
            work(Continuation(*queue, state));
        }
    });
}

void Poller::stop(Work then) {
    queue_->async([state = onQueue_, then = std::move(then)] {
        state->stopped = true;
        if (state->timer) {
            state->timer->cancel();
        }
        then();
    });
}

Work Poller::unlessStopped(Work work) const {
    return [state = onQueue_, work = std::move(work)] {
        if (!state->stopped) {
            work();
        }
    };
}

}  // namespace nmt::platform
