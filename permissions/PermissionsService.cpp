#include "permissions/PermissionsService.h"

#include "permissions/AppleEventsPermission.h"
#include "platform/Poller.h"

#include <optional>

namespace nmt {
namespace {

// What a poll needs. Every tick carries its own copy, so a poll never touches the service itself:
// only the main thread may turn the weak reference into a strong one.
struct PollContext {
    std::weak_ptr<PermissionsService> service;
    platform::AccessibilityPort& accessibility;
    platform::AppleEventsPort& appleEvents;
    std::weak_ptr<platform::Queue> mainQueue;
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
          poller(ports.dispatch, queueLabel(), platform::QualityOfService::utility),
          request(ports.dispatch, requestQueueLabel(), platform::QualityOfService::utility) {}

    static void refresh(const PollContext& context, LastSent& lastSent);

    const Ports ports;
    platform::Poller poller;
    // The automation question; a poller without a timer.
    platform::Poller request;
    const platform::Duration pollInterval = PermissionsService::pollInterval;
};

std::shared_ptr<PermissionsService> PermissionsService::create(Ports ports) {
    return std::shared_ptr<PermissionsService>(new PermissionsService(ports));
}

PermissionsService::PermissionsService(Ports ports) : impl_(std::make_unique<Impl>(ports)) {
    axTrusted_ = ports.accessibility.isProcessTrusted();
    aeAuthorized_ = checkAppleEventsPermission(ports.appleEvents);
}

PermissionsService::~PermissionsService() = default;

void PermissionsService::start() {
    const auto& ports = impl_->ports;
    const PollContext context{weak_from_this(), ports.accessibility, ports.appleEvents,
                              ports.dispatch.mainQueue()};
    // The first poll comes one interval after start, not at once. Only this timer's handler, on
    // the queue, uses what was sent last.
    impl_->poller.start(
        impl_->pollInterval, impl_->pollInterval, pollLeeway,
        [context, lastSent = std::make_shared<LastSent>()] { Impl::refresh(context, *lastSent); });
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
    const auto main = context.mainQueue.lock();
    if (!main) {
        return;
    }
    lastSent = answers;
    main->async([service = context.service, answers] {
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

namespace {

// Asks once System Events runs, or once the wait for it is over: a target that does not run
// answers at once without asking the user.
void askWhenTargetRuns(std::weak_ptr<PermissionsService> service,
                       platform::AppleEventsPort& appleEvents, const platform::Clock& clock,
                       platform::TimePoint giveUpAt, bool launched,
                       const platform::Poller::Continuation& next) {
    if (service.expired()) {
        return;
    }
    if (!appleEvents.isTargetRunning(systemEventsBundleIdentifier) && clock.now() < giveUpAt) {
        if (!launched) {
            appleEvents.launchTarget(systemEventsBundleIdentifier);
        }
        next.after(PermissionsService::targetLaunchCheckInterval,
                   [service, &appleEvents, &clock, giveUpAt](const auto& again) {
                       askWhenTargetRuns(service, appleEvents, clock, giveUpAt, true, again);
                   });
        return;
    }
    // May wait here for as long as the user takes.
    nmt::requestAppleEventsPermission(appleEvents);
}

}  // namespace

void PermissionsService::requestAppleEventsPermission() {
    auto& appleEvents = impl_->ports.appleEvents;
    const auto& clock = impl_->ports.dispatch.clock();
    impl_->request.async([service = weak_from_this(), &appleEvents, &clock](const auto& next) {
        askWhenTargetRuns(service, appleEvents, clock, clock.now() + targetLaunchWait, false, next);
    });
}

void PermissionsService::requestAccessibilityGrant() {
    impl_->poller.async(
        [service = weak_from_this(), &accessibility = impl_->ports.accessibility](const auto&) {
            if (!service.expired()) {
                accessibility.requestAccessibilityGrant();
            }
        });
}

void PermissionsService::stop(std::function<void()> stopped) {
    // Counted on the main thread only.
    auto left = std::make_shared<int>(2);
    const platform::Work oneStopped = [left, stopped = std::move(stopped)] {
        if (--*left == 0) {
            stopped();
        }
    };
    for (platform::Poller* poller : {&impl_->poller, &impl_->request}) {
        poller->stop([main = std::weak_ptr(impl_->ports.dispatch.mainQueue()), oneStopped] {
            if (auto queue = main.lock()) {
                queue->async(oneStopped);
            }
        });
    }
}

const QUrl& PermissionsService::accessibilitySettingsURL() {
    static const QUrl url(QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    return url;
}

}  // namespace nmt
