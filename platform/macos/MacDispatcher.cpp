#include "platform/macos/MacDispatcher.h"

#include <dispatch/dispatch.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>

namespace nmt::platform::macos {
namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return SteadyClock::now(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }
};

const SystemClock systemClock;

dispatch_qos_class_t qosClass(QualityOfService qos) {
    switch (qos) {
        case QualityOfService::userInteractive:
            return QOS_CLASS_USER_INTERACTIVE;
        case QualityOfService::userInitiated:
            return QOS_CLASS_USER_INITIATED;
        case QualityOfService::unspecified:
            return QOS_CLASS_DEFAULT;
        case QualityOfService::utility:
            return QOS_CLASS_UTILITY;
        case QualityOfService::background:
            return QOS_CLASS_BACKGROUND;
    }
    return QOS_CLASS_DEFAULT;
}

std::int64_t nanoseconds(Duration d) {
    return std::max<std::int64_t>(0,
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

// Whether a queue still takes work. Destroying a queue closes it: work still pending finds it
// closed and does nothing.
struct Gate {
    std::atomic<bool> open{true};
};

struct Item {
    std::shared_ptr<Gate> gate;
    Work work;
};

void runItem(void* context) {
    std::unique_ptr<Item> item(static_cast<Item*>(context));
    if (item->gate->open.load()) {
        item->work();
    }
}

void nothing(void*) {}

// The key under which each queue of ours carries its own gate, so that a queue can tell whether it
// is being destroyed from one of its own items.
const char queueKey = 0;

class LibdispatchTimer;

class LibdispatchQueue final : public Queue, public std::enable_shared_from_this<LibdispatchQueue> {
public:
    // `queue` is retained by the caller and released here; the main queue is never waited for.
    LibdispatchQueue(dispatch_queue_t queue, QString label, QualityOfService qos, bool isMain)
        : queue_(queue),
          label_(std::move(label)),
          qos_(qos),
          isMain_(isMain),
          gate_(std::make_shared<Gate>()) {
        if (!isMain_) {
            dispatch_queue_set_specific(queue_, &queueKey, gate_.get(), nullptr);
        }
    }

    ~LibdispatchQueue() override {
        gate_->open = false;
        // Wait for the item that is running, unless this is that item.
        if (!isMain_ && dispatch_get_specific(&queueKey) != gate_.get()) {
            dispatch_sync_f(queue_, nullptr, nothing);
        }
        if (!isMain_) {
            dispatch_release(queue_);
        }
    }

    QString label() const override { return label_; }
    QualityOfService qualityOfService() const override { return qos_; }

    void async(Work work) override {
        dispatch_async_f(queue_, new Item{gate_, std::move(work)}, runItem);
    }

    void asyncAfter(Duration delay, Work work) override {
        dispatch_after_f(dispatch_time(DISPATCH_TIME_NOW, nanoseconds(delay)), queue_,
                         new Item{gate_, std::move(work)}, runItem);
    }

    std::shared_ptr<TimerSource> makeTimer() override;

    // Work still pending, or submitted from now on, does nothing.
    void close() { gate_->open = false; }

private:
    dispatch_queue_t queue_;
    const QString label_;
    const QualityOfService qos_;
    const bool isMain_;
    std::shared_ptr<Gate> gate_;
};

// What the source's handler reads: the handler set last and the queue's gate.
struct TimerState {
    std::shared_ptr<Gate> gate;
    std::mutex mutex;
    std::shared_ptr<Work> handler;
};

void fireTimer(void* context) {
    auto* state = static_cast<TimerState*>(context);
    std::shared_ptr<Work> handler;
    {
        std::lock_guard lock(state->mutex);
        handler = state->handler;
    }
    if (handler && *handler && state->gate->open.load()) {
        (*handler)();
    }
}

void deleteTimerState(void* context) {
    delete static_cast<TimerState*>(context);
}

class LibdispatchTimer final : public TimerSource {
public:
    LibdispatchTimer(dispatch_queue_t queue, std::shared_ptr<Gate> gate)
        : source_(dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue)) {
        auto* state = new TimerState;
        state->gate = std::move(gate);
        state_ = state;
        // The source owns its state and frees it when it is finally released.
        dispatch_set_context(source_, state);
        dispatch_set_finalizer_f(source_, deleteTimerState);
        dispatch_source_set_event_handler_f(source_, fireTimer);
    }

    ~LibdispatchTimer() override {
        cancel();
        // A source must not be released while it is still suspended.
        resume();
        dispatch_release(source_);
    }

    void schedule(TimePoint deadline, Duration interval, Duration leeway) override {
        const auto start =
            dispatch_time(DISPATCH_TIME_NOW, nanoseconds(deadline - systemClock.now()));
        dispatch_source_set_timer(source_, start, static_cast<std::uint64_t>(nanoseconds(interval)),
                                  static_cast<std::uint64_t>(nanoseconds(leeway)));
    }

    void setEventHandler(Work handler) override {
        auto shared = std::make_shared<Work>(std::move(handler));
        std::lock_guard lock(state_->mutex);
        state_->handler = std::move(shared);
    }

    void resume() override {
        if (!resumed_.exchange(true)) {
            dispatch_resume(source_);
        }
    }

    // libdispatch runs no handler once the cancel is in, except one already running.
    void cancel() override { dispatch_source_cancel(source_); }

private:
    dispatch_source_t source_;
    TimerState* state_;  // owned by the source
    std::atomic<bool> resumed_{false};
};

std::shared_ptr<TimerSource> LibdispatchQueue::makeTimer() {
    return std::make_shared<LibdispatchTimer>(queue_, gate_);
}

}  // namespace

MacDispatcher::MacDispatcher()
    : main_(std::make_shared<LibdispatchQueue>(dispatch_get_main_queue(),
                                               QStringLiteral("com.apple.main-thread"),
                                               QualityOfService::userInteractive, true)) {}

// The main queue outlives us in libdispatch; whatever is still queued there for our users must not
// run once they are gone.
MacDispatcher::~MacDispatcher() {
    static_cast<LibdispatchQueue&>(*main_).close();
}

std::shared_ptr<Queue> MacDispatcher::makeSerialQueue(const QString& label, QualityOfService qos) {
    const QByteArray name = label.toUtf8();
    dispatch_queue_attr_t attributes =
        dispatch_queue_attr_make_with_qos_class(DISPATCH_QUEUE_SERIAL, qosClass(qos), 0);
    return std::make_shared<LibdispatchQueue>(dispatch_queue_create(name.constData(), attributes),
                                              label, qos, false);
}

std::shared_ptr<Queue> MacDispatcher::mainQueue() {
    return main_;
}

const Clock& MacDispatcher::clock() const {
    return systemClock;
}

}  // namespace nmt::platform::macos
