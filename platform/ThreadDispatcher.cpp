#include "platform/ThreadDispatcher.h"

#include "platform/QueueTimer.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

int niceness(QualityOfService qos) {
    switch (qos) {
        case QualityOfService::userInteractive:
        case QualityOfService::userInitiated:
        case QualityOfService::unspecified:
            return 0;
        case QualityOfService::utility:
            return 5;
        case QualityOfService::background:
            return 10;
    }
    return 0;
}

class SerialThreadQueue final : public Queue,
                                public std::enable_shared_from_this<SerialThreadQueue> {
public:
    SerialThreadQueue(const QString& label, QualityOfService qos, const Clock& clock)
        : label_(label), qos_(qos), clock_(clock), state_(std::make_shared<State>()) {
        thread_ =
            std::thread([state = state_, name = label.right(15).toUtf8(), nice = niceness(qos)] {
                pthread_setname_np(pthread_self(), name.constData());
                if (nice != 0) {
                    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
                }
                run(*state);
            });
    }

    ~SerialThreadQueue() override {
        std::multimap<TimePoint, Work> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
            dropped.swap(state_->items);
        }
        state_->wake.notify_one();
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // the last owner let go from inside one of our own work items
        } else {
            thread_.join();
        }
    }

    QString label() const override { return label_; }
    QualityOfService qualityOfService() const override { return qos_; }

    void async(Work work) override { submit(SteadyClock::now(), std::move(work)); }

    void asyncAfter(Duration delay, Work work) override {
        submit(SteadyClock::now() + std::max(delay, Duration::zero()), std::move(work));
    }

    std::shared_ptr<TimerSource> makeTimer() override {
        return std::make_shared<QueueTimer>(weak_from_this(), clock_);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::multimap<TimePoint, Work> items;  // equal times keep submission order
        bool stopping = false;
    };

    void submit(TimePoint due, Work work) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->stopping) {
                return;
            }
            state_->items.emplace(due, std::move(work));
        }
        state_->wake.notify_one();
    }

    static void run(State& state) {
        std::unique_lock lock(state.mutex);
        while (!state.stopping) {
            if (state.items.empty()) {
                state.wake.wait(lock);
                continue;
            }
            auto first = state.items.begin();
            if (first->first > SteadyClock::now()) {
                state.wake.wait_until(lock, first->first);
                continue;
            }
            Work work = std::move(first->second);
            state.items.erase(first);
            lock.unlock();
            work();
            work = nullptr;  // release captures before taking the lock again
            lock.lock();
        }
    }

    const QString label_;
    const QualityOfService qos_;
    const Clock& clock_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// Work from any thread waits in a deque behind a mutex; an eventfd wakes the main thread, which
// runs the work in submission order. Nothing Qt owns is touched off the main thread, so the
// hand-over is one the thread checkers can see.
class QtMainQueue final : public Queue, public std::enable_shared_from_this<QtMainQueue> {
public:
    explicit QtMainQueue(const Clock& clock)
        : clock_(clock),
          context_(new QObject),
          pending_(std::make_shared<Pending>()),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        auto* notifier = new QSocketNotifier(wake_, QSocketNotifier::Read, context_);
        QObject::connect(notifier, &QSocketNotifier::activated, context_,
                         [pending = pending_, wake = wake_] { drain(*pending, wake); });
    }
    ~QtMainQueue() override {
        delete context_;
        ::close(wake_);
    }

    QString label() const override { return QStringLiteral("com.apple.main-thread"); }
    QualityOfService qualityOfService() const override { return QualityOfService::userInteractive; }

    void async(Work work) override {
        {
            std::lock_guard lock(pending_->mutex);
            pending_->items.push_back(std::move(work));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    }

    void asyncAfter(Duration delay, Work work) override {
        if (delay <= Duration::zero()) {
            async(std::move(work));
            return;
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
        async([context = context_, ms, work = std::move(work)]() mutable {
            QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, context,
                               std::move(work));
        });
    }

    std::shared_ptr<TimerSource> makeTimer() override {
        return std::make_shared<QueueTimer>(weak_from_this(), clock_);
    }

private:
    struct Pending {
        std::mutex mutex;
        std::deque<Work> items;
    };

    // Runs what was submitted before the wake-up was taken; later work wakes it again. One item
    // at a time, so that a nested event loop inside a work item keeps the order.
    static void drain(Pending& pending, int wake) {
        std::uint64_t wakes = 0;
        [[maybe_unused]] auto n = ::read(wake, &wakes, sizeof wakes);
        std::size_t due = 0;
        {
            std::lock_guard lock(pending.mutex);
            due = pending.items.size();
        }
        for (; due > 0; --due) {
            Work work;
            {
                std::lock_guard lock(pending.mutex);
                if (pending.items.empty()) {
                    return;
                }
                work = std::move(pending.items.front());
                pending.items.pop_front();
            }
            work();
        }
    }

    const Clock& clock_;
    QObject* context_;
    std::shared_ptr<Pending> pending_;
    int wake_;
};

}  // namespace

ThreadDispatcher::ThreadDispatcher() : main_(std::make_shared<QtMainQueue>(*this)) {}

ThreadDispatcher::~ThreadDispatcher() = default;

std::shared_ptr<Queue> ThreadDispatcher::makeSerialQueue(const QString& label,
                                                         QualityOfService qos) {
    return std::make_shared<SerialThreadQueue>(label, qos, *this);
}

std::shared_ptr<Queue> ThreadDispatcher::mainQueue() {
    return main_;
}

TimePoint ThreadDispatcher::now() const {
    return SteadyClock::now();
}

QDateTime ThreadDispatcher::wallNow() const {
    return QDateTime::currentDateTimeUtc();
}

}  // namespace nmt::platform
