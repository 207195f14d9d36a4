#include "permissions/PermissionsService.h"

#include "permissions/AppleEventsPermission.h"

#include <optional>

namespace nmt {
namespace {

// What a poll needs. Every tick carries its own copy, so a poll never touches the service itself:
// only the main thread may turn the weak reference into a strong one.
struct PollContext {
    std::weak_ptr<PermissionsService> service;
    platform::AccessibilityPort& accessibility;
    platform::AppleEventsPort& appleEvents;
    std::shared_ptr<platform::Queue> mainQueue;
};

// Touched only by work running on the service's queue; the main thread just hands it on.
struct QueueState {
    std::shared_ptr<platform::TimerSource> timer;
};

// The answers of a poll, and the last ones a timer's polls sent to the main thread.
struct Answers {
    bool ax;
    bool ae;
    bool operator==(const Answers&) const = default;
};
using LastSent = std::optional<Answers>;

}  // namespace

struct PermissionsService::Impl {
    explicit Impl(Ports ports)
        : ports(ports),
          queue(ports.dispatch.makeSerialQueue(queueLabel(), platform::QualityOfService::utility)) {
    }

    static void startTimer(platform::Queue& queue, const platform::Clock& clock, QueueState& state,
                           platform::Duration interval, const PollContext& context);
    static void refresh(const PollContext& context, LastSent& lastSent);

    const Ports ports;
    const std::shared_ptr<platform::Queue> queue;
    const std::shared_ptr<QueueState> onQueue = std::make_shared<QueueState>();
    const platform::Duration pollInterval = PermissionsService::pollInterval;
};

std::shared_ptr<PermissionsService> PermissionsService::create(Ports ports) {
    return std::shared_ptr<PermissionsService>(new PermissionsService(ports));
}

PermissionsService::PermissionsService(Ports ports) : impl_(std::make_unique<Impl>(ports)) {
    axTrusted_ = ports.accessibility.isProcessTrusted();
    aeAuthorized_ = checkAppleEventsPermission(ports.appleEvents);
}

PermissionsService::~PermissionsService() {
    // The timer handle belongs to the queue, so it is cancelled there. Should the queue go away
    // first, its pending ticks go with it.
    impl_->queue->async([state = impl_->onQueue] {
        if (state->timer) {
            state->timer->cancel();
        }
    });
}

void PermissionsService::start() {
    const std::weak_ptr<PermissionsService> weak = weak_from_this();
    const auto& ports = impl_->ports;
    impl_->queue->async([weak, queue = std::weak_ptr(impl_->queue), state = impl_->onQueue,
                         &clock = ports.dispatch, interval = impl_->pollInterval,
                         context = PollContext{weak, ports.accessibility, ports.appleEvents,
                                               ports.dispatch.mainQueue()}] {
        if (weak.expired()) {
            return;
        }
        if (auto running = queue.lock()) {
            Impl::startTimer(*running, clock, *state, interval, context);
        }
    });
}

void PermissionsService::Impl::startTimer(platform::Queue& queue, const platform::Clock& clock,
                                          QueueState& state, platform::Duration interval,
                                          const PollContext& context) {
    if (state.timer) {
        state.timer->cancel();
    }
    auto timer = queue.makeTimer();
    // The first poll comes one interval after start, not at once.
    timer->schedule(clock.now() + interval, interval, pollLeeway);
    // Only this timer's handler, on the queue, uses what was sent last.
    timer->setEventHandler(
        [context, lastSent = std::make_shared<LastSent>()] { refresh(context, *lastSent); });
    timer->resume();
    state.timer = std::move(timer);
}

void PermissionsService::Impl::refresh(const PollContext& context, LastSent& lastSent) {
    if (context.service.expired()) {
        return;
    }
    const Answers answers{context.accessibility.isProcessTrusted(),
                          checkAppleEventsPermission(context.appleEvents)};
    // The main thread holds what it was sent last and assigns only what differs, so the same
    // answers again would change nothing there: the main thread is not woken for them.
    if (lastSent == answers) {
        return;
    }
    lastSent = answers;
    context.mainQueue->async([service = context.service, answers] {
        if (auto self = service.lock()) {
            self->publish(answers.ax, answers.ae);
        }
    });
}

void PermissionsService::publish(bool ax, bool ae) {
    if (ax != axTrusted_) {
        axTrusted_ = ax;
        emit axTrustedChanged();
    }
    if (ae != aeAuthorized_) {
        aeAuthorized_ = ae;
        emit aeAuthorizedChanged();
    }
}

void PermissionsService::requestAppleEventsPermission() {
    nmt::requestAppleEventsPermission(impl_->ports.appleEvents);
}

const QUrl& PermissionsService::accessibilitySettingsURL() {
    static const QUrl url(QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    return url;
}

}  // namespace nmt
