#include "platform/ThreadDispatcher.h"

#include "platform/QueueTimer.h"

#include <QObject>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

// How much nicer than the process a queue's thread runs.
int nicenessOffset(QualityOfService qos) {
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

void lowerThisThreadsPriority(int offset) {
    if (offset == 0) {
        return;
    }
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int inherited = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) {
        setpriority(PRIO_PROCESS, tid, inherited + offset);
    }
}

class SerialThreadQueue final : public Queue,
                                public std::enable_shared_from_this<SerialThreadQueue> {
public:
    SerialThreadQueue(const QString& label, QualityOfService qos, const Clock& clock)
        : label_(label), qos_(qos), clock_(clock), state_(std::make_shared<State>()) {
        thread_ = std::thread(
            [state = state_, name = label.right(15).toUtf8(), offset = nicenessOffset(qos)] {
                pthread_setname_np(pthread_self(), name.constData());
                lowerThisThreadsPriority(offset);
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

// Work for the main thread waits here until the Qt event loop runs it. The work itself travels
// through this mutex rather than inside a Qt event, so the hand-over is one that a thread checker
// can see; the queued call only says "one more item".
class MainInbox final : public QObject {
    Q_OBJECT

public:
    void post(Work work) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(work));
        }
        QMetaObject::invokeMethod(this, "runOne", Qt::QueuedConnection);
    }

private:
    Q_INVOKABLE void runOne() {
        Work work;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty()) {
                return;
            }
            work = std::move(items_.front());
            items_.pop_front();
        }
        work();
    }

    std::mutex mutex_;
    std::deque<Work> items_;
};

class QtMainQueue final : public Queue, public std::enable_shared_from_this<QtMainQueue> {
public:
    explicit QtMainQueue(const Clock& clock) : clock_(clock), inbox_(new MainInbox) {}
    ~QtMainQueue() override { delete inbox_; }

    QString label() const override { return QStringLiteral("com.apple.main-thread"); }
    QualityOfService qualityOfService() const override { return QualityOfService::userInteractive; }

    void async(Work work) override { inbox_->post(std::move(work)); }

    void asyncAfter(Duration delay, Work work) override {
        if (delay <= Duration::zero()) {
            async(std::move(work));
            return;
        }
        // The delay counts from now, not from when the main thread picks the item up.
        const auto due = SteadyClock::now() + delay;
        async([inbox = inbox_, due, work = std::move(work)]() mutable {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(due - SteadyClock::now());
            QTimer::singleShot(std::max(left, std::chrono::milliseconds::zero()), Qt::PreciseTimer,
                               inbox, std::move(work));
        });
    }

    std::shared_ptr<TimerSource> makeTimer() override {
        return std::make_shared<QueueTimer>(weak_from_this(), clock_);
    }

private:
    const Clock& clock_;
    MainInbox* inbox_;  // lives on the main thread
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

#include "ThreadDispatcher.moc"
