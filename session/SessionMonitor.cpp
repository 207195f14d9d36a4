#include "session/SessionMonitor.h"

#include "platform/Poller.h"

namespace nmt {
namespace {

// What a pass needs. Every queued pass carries its own copy, so a pass never touches the monitor
// itself: only the main thread may turn the weak reference into a strong one.
struct PassContext {
    std::weak_ptr<SessionMonitor> monitor;
    DetectionPorts ports;
    std::shared_ptr<DebugLog> debugLog;
    std::weak_ptr<platform::Queue> mainQueue;
};

}  // namespace

struct SessionMonitor::Impl {
    Impl(Ports ports, std::shared_ptr<DebugLog> log)
        : dispatch(ports.dispatch),
          workspace(ports.workspace),
          detection(ports.detection),
          debugLog(std::move(log)),
          poller(dispatch, queueLabel(), platform::QualityOfService::utility) {}

    PassContext passContext(std::weak_ptr<SessionMonitor> monitor) const {
        return {std::move(monitor), detection, debugLog, dispatch.mainQueue()};
    }

    static void poll(const PassContext& context);

    platform::Dispatcher& dispatch;
    platform::WorkspacePort& workspace;
    const DetectionPorts detection;
    const std::shared_ptr<DebugLog> debugLog;
    platform::Poller poller;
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
        impl_->workspace.removeWakeObserver(*impl_->wakeObserver);
    }
}

void SessionMonitor::start() {
    // First pass at once, then every interval.
    impl_->poller.start(platform::Duration::zero(), impl_->currentInterval, pollLeeway,
                        [context = impl_->passContext(weak_from_this())] { Impl::poll(context); });
    registerWakeObserver();
}

void SessionMonitor::registerWakeObserver() {
    auto& workspace = impl_->workspace;
    if (impl_->wakeObserver) {
        workspace.removeWakeObserver(*impl_->wakeObserver);
    }
    const std::weak_ptr<SessionMonitor> weak = weak_from_this();
    // Runs on whichever thread reports the wake; it only queues the extra pass.
    impl_->wakeObserver = workspace.addWakeObserver(
        [weak, queue = impl_->poller.weakQueue(),
         pass = impl_->poller.unlessStopped(
             [context = impl_->passContext(weak)] { Impl::poll(context); })] {
            if (weak.expired()) {
                return;
            }
            if (auto target = queue.lock()) {
                target->asyncAfter(wakeDelay, pass);
            }
        });
}

void SessionMonitor::stop(std::function<void()> stopped) {
    if (impl_->wakeObserver) {
        impl_->workspace.removeWakeObserver(*impl_->wakeObserver);
        impl_->wakeObserver.reset();
    }
    impl_->poller.stop(
        [main = std::weak_ptr(impl_->dispatch.mainQueue()), stopped = std::move(stopped)] {
            if (auto queue = main.lock()) {
                queue->async(stopped);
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
    const auto main = context.mainQueue.lock();
    if (!main) {
        return;
    }
    main->async([monitor = context.monitor, status = std::move(status), finished] {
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
