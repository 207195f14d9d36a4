#include "platform/ThreadDispatcher.h"

#include "platform/QueueTimer.h"

#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace nmt::platform {
namespace {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return SteadyClock::now(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace

// What the queues share with their dispatcher: the clock, the thread set-up, and the threads
// whose queue was destroyed from inside, still to be joined.
struct ThreadDispatcher::Shared {
    SystemClock clock;
    ThreadSetup setup;
    WaitSlack slack;
    std::mutex mutex;
    std::vector<std::thread> toJoin;

    void joinLater(std::thread thread) {
        std::lock_guard lock(mutex);
        toJoin.push_back(std::move(thread));
    }
};

namespace {

class SerialThreadQueue final : public Queue,
                                public std::enable_shared_from_this<SerialThreadQueue> {
public:
    SerialThreadQueue(const QString& label, QualityOfService qos,
                      std::shared_ptr<ThreadDispatcher::Shared> dispatcher)
        : label_(label),
          qos_(qos),
          dispatcher_(std::move(dispatcher)),
          state_(std::make_shared<State>()) {
        thread_ = std::thread(
            [state = state_, setup = dispatcher_->setup, slack = dispatcher_->slack, label, qos] {
                if (setup) {
                    setup(label, qos);
                }
                run(*state, slack);
            });
    }

    ~SerialThreadQueue() override {
        std::multimap<TimePoint, Item> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
            dropped.swap(state_->items);
        }
        state_->wake.notify_one();
        if (thread_.get_id() == std::this_thread::get_id()) {
            // The last owner let go from inside one of our own items: the thread ends when that
            // item returns, and the dispatcher joins it.
            dispatcher_->joinLater(std::move(thread_));
        } else {
            thread_.join();
        }
    }

    QString label() const override { return label_; }
    QualityOfService qualityOfService() const override { return qos_; }

    void async(Work work) override {
        submit(SteadyClock::now(), Duration::zero(), std::move(work));
    }

    void asyncAfter(Duration delay, Work work) override {
        asyncAfterWithLeeway(delay, Duration::zero(), std::move(work));
    }

    void asyncAfterWithLeeway(Duration delay, Duration leeway, Work work) override {
        submit(SteadyClock::now() + std::max(delay, Duration::zero()),
               std::max(leeway, Duration::zero()), std::move(work));
    }

    std::shared_ptr<TimerSource> makeTimer() override {
        return std::make_shared<QueueTimer>(weak_from_this(), dispatcher_->clock);
    }

private:
    struct Item {
        Work work;
        Duration leeway;  // how late it may run
    };
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::multimap<TimePoint, Item> items;  // equal times keep submission order
        bool stopping = false;
    };

    // Notifies after unlocking, so the woken thread does not block on the lock at once. Once the
    // item is in, it may run and let go of this queue; our own reference keeps the state that the
    // notification touches.
    void submit(TimePoint due, Duration leeway, Work work) {
        const std::shared_ptr<State> state = state_;
        {
            std::lock_guard lock(state->mutex);
            if (state->stopping) {
                return;
            }
            state->items.emplace(due, Item{std::move(work), leeway});
        }
        state->wake.notify_one();
    }

    // How late the first item may run without any item running later than it allows.
    static Duration allowedLateness(const State& state) {
        const TimePoint first = state.items.begin()->first;
        Duration slack = Duration::max();
        for (const auto& [due, item] : state.items) {
            if (due - first >= slack) {
                break;
            }
            slack = std::min(slack, due + item.leeway - first);
        }
        return std::max(slack, Duration::zero());
    }

    static void run(State& state, const ThreadDispatcher::WaitSlack& setSlack) {
        // The lateness the thread's timed waits are allowed now; zero is the platform's default.
        Duration slack = Duration::zero();
        auto useSlack = [&](Duration wanted) {
            if (setSlack && wanted != slack) {
                setSlack(wanted);
                slack = wanted;
            }
        };
        std::unique_lock lock(state.mutex);
        while (!state.stopping) {
            if (state.items.empty()) {
                state.wake.wait(lock);
                continue;
            }
            auto first = state.items.begin();
            if (first->first > SteadyClock::now()) {
                useSlack(allowedLateness(state));
                state.wake.wait_until(lock, first->first);
                continue;
            }
            Work work = std::move(first->second.work);
            state.items.erase(first);
            lock.unlock();
            // The work's own waits keep the platform's precision.
            useSlack(Duration::zero());
            work();
            work = nullptr;  // release captures before taking the lock again
            lock.lock();
        }
    }

    const QString label_;
    const QualityOfService qos_;
    const std::shared_ptr<ThreadDispatcher::Shared> dispatcher_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// Work for the main thread waits here until the Qt event loop runs it. The work itself travels
// through this mutex rather than inside a Qt event, so the hand-over is one that a thread checker
// can see; the queued call only says "one more item". Once the dispatcher is gone, work is dropped.
}  // namespace

struct InboxItems {
    std::mutex mutex;
    std::deque<Work> items;
    // Readers post while it is set; the inbox clears it, alone, when it goes.
    std::shared_mutex receiverMutex;
    QObject* receiver = nullptr;  // the inbox below, while it exists
};

namespace {

class MainInbox final : public QObject {
    Q_OBJECT

public:
    explicit MainInbox(std::shared_ptr<InboxItems> items) : items_(std::move(items)) {
        std::unique_lock lock(items_->receiverMutex);
        items_->receiver = this;
    }
    ~MainInbox() override {
        {
            std::unique_lock lock(items_->receiverMutex);
            items_->receiver = nullptr;
        }
        std::deque<Work> dropped;
        std::lock_guard lock(items_->mutex);
        dropped.swap(items_->items);
    }

private:
    Q_INVOKABLE void runOne() {
        Work work;
        {
            std::lock_guard lock(items_->mutex);
            if (items_->items.empty()) {
                return;
            }
            work = std::move(items_->items.front());
            items_->items.pop_front();
        }
        work();
    }

    const std::shared_ptr<InboxItems> items_;
};

class QtMainQueue final : public Queue, public std::enable_shared_from_this<QtMainQueue> {
public:
    QtMainQueue(const Clock& clock, std::shared_ptr<InboxItems> items)
        : clock_(clock), items_(std::move(items)) {}

    QString label() const override { return QStringLiteral("main"); }
    QualityOfService qualityOfService() const override { return QualityOfService::userInteractive; }

    // The item goes in under the items' lock alone, so that the main thread taking items out
    // never waits for a poster's event; the receiver stays while any poster uses it.
    void async(Work work) override {
        std::shared_lock receiver(items_->receiverMutex);
        if (!items_->receiver) {
            return;  // the dispatcher is gone; `work` is released after the lock
        }
        {
            std::lock_guard lock(items_->mutex);
            items_->items.push_back(std::move(work));
        }
        QMetaObject::invokeMethod(items_->receiver, "runOne", Qt::QueuedConnection);
    }

    void asyncAfter(Duration delay, Work work) override {
        if (delay <= Duration::zero()) {
            async(std::move(work));
            return;
        }
        // The delay counts from now, not from when the main thread picks the item up.
        const auto due = SteadyClock::now() + delay;
        async([items = items_, due, work = std::move(work)]() mutable {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(due - SteadyClock::now());
            // Runs on the main thread, where the receiver lives for as long as it is set.
            QTimer::singleShot(std::max(left, std::chrono::milliseconds::zero()), Qt::PreciseTimer,
                               items->receiver, std::move(work));
        });
    }

    std::shared_ptr<TimerSource> makeTimer() override {
        return std::make_shared<QueueTimer>(weak_from_this(), clock_);
    }

private:
    const Clock& clock_;
    const std::shared_ptr<InboxItems> items_;
};

}  // namespace

ThreadDispatcher::ThreadDispatcher(ThreadSetup setup, WaitSlack slack)
    : shared_(std::make_shared<Shared>()), items_(std::make_shared<InboxItems>()) {
    shared_->setup = std::move(setup);
    shared_->slack = std::move(slack);
    inbox_ = std::make_unique<MainInbox>(items_);
    main_ = std::make_shared<QtMainQueue>(shared_->clock, items_);
}

ThreadDispatcher::~ThreadDispatcher() {
    // The inbox was made on the main thread and goes here too, whoever still holds the main queue.
    inbox_.reset();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(shared_->mutex);
        threads.swap(shared_->toJoin);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

std::shared_ptr<Queue> ThreadDispatcher::makeSerialQueue(const QString& label,
                                                         QualityOfService qos) {
    return std::make_shared<SerialThreadQueue>(label, qos, shared_);
}

std::shared_ptr<Queue> ThreadDispatcher::mainQueue() {
    return main_;
}

const Clock& ThreadDispatcher::clock() const {
    return shared_->clock;
}

}  // namespace nmt::platform

#include "ThreadDispatcher.moc"
