#pragma once

// Serial queues, delayed work, repeating timers and the main queue. Work crosses threads only by
// submission to a queue; the objects that own queues publish on the main queue.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <functional>
#include <memory>

namespace nmt::platform {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using Duration = std::chrono::nanoseconds;
using Work = std::function<void()>;

enum class QualityOfService { userInteractive, userInitiated, unspecified, utility, background };

// A repeating timer on one queue. Ticks that come due while the queue is busy (for instance while
// the handler still runs) are coalesced into one event; the schedule itself does not drift. The
// leeway is how late a tick may come, for a platform that batches wake-ups.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual void schedule(TimePoint deadline, Duration interval, Duration leeway) = 0;
    virtual void setEventHandler(Work handler) = 0;
    virtual void resume() = 0;
    // Safe from any thread; no tick runs its handler after cancel returns, except one already
    // running.
    virtual void cancel() = 0;
};

// A serial queue. Destroying it drops the work still pending and waits for the item that is
// running; nothing submitted to it runs after that.
class Queue {
public:
    virtual ~Queue() = default;
    virtual QString label() const = 0;
    virtual QualityOfService qualityOfService() const = 0;
    virtual void async(Work work) = 0;
    virtual void asyncAfter(Duration delay, Work work) = 0;
    // Delayed work that may run up to `leeway` late, so that a platform can batch wake-ups; one
    // that cannot runs it on time.
    virtual void asyncAfterWithLeeway(Duration delay, Duration leeway, Work work) {
        (void)leeway;
        asyncAfter(delay, std::move(work));
    }
    virtual std::shared_ptr<TimerSource> makeTimer() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual QDateTime wallNow() const = 0;
};

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual std::shared_ptr<Queue> makeSerialQueue(const QString& label, QualityOfService qos) = 0;
    virtual std::shared_ptr<Queue> mainQueue() = 0;
    // The time the queues' delays and timers count in, and the wall clock beside it.
    virtual const Clock& clock() const = 0;
};

}  // namespace nmt::platform
