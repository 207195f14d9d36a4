#include "session/SessionMonitor.h"

namespace nmt {
namespace {

// What a pass needs. Every queued pass carries its own copy, so a pass never touches the monitor
// itself: only the main thread may turn the weak reference into a strong one.
struct PassContext {
    std::weak_ptr<SessionMonitor> monitor;
    DetectionPorts ports;
    std::shared_ptr<DebugLog> debugLog;
    std::shared_ptr<platform::Queue> mainQueue;
};

// Touched only by work running on the monitor's queue; the main thread just hands it on.
struct QueueState {
    std::shared_ptr<platform::TimerSource> timer;
};

}  // namespace

struct SessionMonitor::Impl {
    Impl(Ports ports, std::shared_ptr<DebugLog> log)
        : dispatch(ports.dispatch),
          detection(ports.detection),
          debugLog(std::move(log)),
          queue(dispatch.makeSerialQueue(queueLabel(), platform::QualityOfService::utility)) {}

    PassContext passContext(std::weak_ptr<SessionMonitor> monitor) const {
        return {std::move(monitor), detection, debugLog, dispatch.mainQueue()};
    }

    static void scheduleTimer(platform::Queue& queue, const platform::Clock& clock,
                              QueueState& state, platform::Duration interval,
                              const PassContext& context);
    static void poll(const PassContext& context);

    platform::Dispatcher& dispatch;
    const DetectionPorts detection;
    const std::shared_ptr<DebugLog> debugLog;
    const std::shared_ptr<platform::Queue> queue;
    const std::shared_ptr<QueueState> onQueue = std::make_shared<QueueState>();
    const platform::Duration currentInterval = pollInterval;
    std::optional<platform::WakeObserverToken> wakeObserver;  // main thread only
};

std::shared_ptr<SessionMonitor> SessionMonitor::create(Ports ports,
                                                       std::shared_ptr<DebugLog> debugLog) {
    return std::shared_ptr<SessionMonitor>(new SessionMonitor(ports, std::move(debugLog)));
}

SessionMonitor::SessionMonitor(Ports ports, std::shared_ptr<DebugLog> debugLog)
    : impl_(std::make_unique<Impl>(ports, std::move(debugLog))) {}

SessionMonitor::~SessionMonitor() {
    if (impl_->wakeObserver) {
        impl_->detection.workspace.removeWakeObserver(*impl_->wakeObserver);
    }
    // The timer handle belongs to the queue, so it is cancelled there. Should the queue go away
    // first, its pending ticks go with it.
    impl_->queue->async([state = impl_->onQueue] {
        if (state->timer) {
            state->timer->cancel();
        }
    });
}

void SessionMonitor::start() {
    const std::weak_ptr<SessionMonitor> weak = weak_from_this();
    impl_->queue->async([weak, queue = std::weak_ptr(impl_->queue), state = impl_->onQueue,
                         &clock = impl_->dispatch, interval = impl_->currentInterval,
                         context = impl_->passContext(weak)] {
        if (weak.expired()) {
            return;
        }
        if (auto running = queue.lock()) {
            Impl::scheduleTimer(*running, clock, *state, interval, context);
        }
    });
    registerWakeObserver();
}

void SessionMonitor::Impl::scheduleTimer(platform::Queue& queue, const platform::Clock& clock,
                                         QueueState& state, platform::Duration interval,
                                         const PassContext& context) {
    if (state.timer) {
        state.timer->cancel();
    }
    auto timer = queue.makeTimer();
    timer->schedule(clock.now(), interval, pollLeeway);
    timer->setEventHandler([context] { poll(context); });
    timer->resume();
    state.timer = std::move(timer);
}

void SessionMonitor::registerWakeObserver() {
    auto& workspace = impl_->detection.workspace;
    if (impl_->wakeObserver) {
        workspace.removeWakeObserver(*impl_->wakeObserver);
    }
    const std::weak_ptr<SessionMonitor> weak = weak_from_this();
    // Runs on whichever thread reports the wake; it only queues the extra pass.
    impl_->wakeObserver = workspace.addWakeObserver(
        [weak, queue = std::weak_ptr(impl_->queue), context = impl_->passContext(weak)] {
            if (weak.expired()) {
                return;
            }
            if (auto target = queue.lock()) {
                target->asyncAfter(wakeDelay, [context] { Impl::poll(context); });
            }
        });
}

void SessionMonitor::Impl::poll(const PassContext& context) {
    if (context.monitor.expired()) {
        return;
    }
    DebugCollector collector;
    DetectorStatus status = detectSessions(context.ports, &collector);
    context.debugLog->append(collector.take());
    const QDateTime finished = context.ports.clock.wallNow();
    context.mainQueue->async([monitor = context.monitor, status = std::move(status), finished] {
        if (auto self = monitor.lock()) {
            self->publish(status, finished);
        }
    });
}

void SessionMonitor::publish(const DetectorStatus& status, const QDateTime& finished) {
    if (status != status_) {
        status_ = status;
        emit statusChanged();
    }
    lastUpdated_ = finished;
    emit lastUpdatedChanged();
}

}  // namespace nmt
