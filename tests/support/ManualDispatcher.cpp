#include "support/ManualDispatcher.h"

#include "platform/QueueTimer.h"

#include <QTimeZone>

namespace nmt::testing {

using namespace platform;

class ManualDispatcher::ManualQueue final : public Queue,
                                            public std::enable_shared_from_this<ManualQueue> {
public:
    ManualQueue(ManualDispatcher& owner, QString label, QualityOfService qos)
        : owner_(owner), ownerAlive_(owner.alive_), label_(std::move(label)), qos_(qos) {}
    ~ManualQueue() override {
        if (!ownerAlive_.expired()) {
            owner_.dropWorkOf(alive_);
        }
    }

    QString label() const override { return label_; }
    QualityOfService qualityOfService() const override { return qos_; }
    // Work given to a queue that outlived its dispatcher goes nowhere.
    void async(Work work) override {
        if (!ownerAlive_.expired()) {
            owner_.submit(label_, alive_, owner_.now_, std::move(work));
        }
    }
    void asyncAfter(Duration delay, Work work) override {
        if (!ownerAlive_.expired()) {
            owner_.submit(label_, alive_, owner_.now_ + std::max(delay, Duration::zero()),
                          std::move(work));
        }
    }
    std::shared_ptr<TimerSource> makeTimer() override {
        auto timer = std::make_shared<RecordingTimer>(
            std::make_shared<QueueTimer>(weak_from_this(), owner_.clock()));
        owner_.timers_.push_back(timer);
        return timer;
    }

private:
    ManualDispatcher& owner_;
    const std::weak_ptr<const void> ownerAlive_;
    const QString label_;
    const QualityOfService qos_;
    // Work holds this weakly: once the queue is gone its work is skipped, as a real queue drops it.
    const std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

void ManualDispatcher::RecordingTimer::schedule(TimePoint deadline, Duration interval,
                                                Duration leeway) {
    if (!settings_.cancelled) {
        settings_.deadline = deadline;
        settings_.interval = interval;
        settings_.leeway = leeway;
    }
    inner_->schedule(deadline, interval, leeway);
}

void ManualDispatcher::RecordingTimer::resume() {
    settings_.resumed = !settings_.cancelled;
    inner_->resume();
}

void ManualDispatcher::RecordingTimer::cancel() {
    settings_.cancelled = true;
    inner_->cancel();
}

ManualDispatcher::ManualDispatcher(QDateTime wallStart)
    : now_(TimePoint{} + std::chrono::hours(1)),
      wallStart_(std::move(wallStart)),
      main_(std::make_shared<ManualQueue>(*this, mainLabel(), QualityOfService::userInteractive)) {}

ManualDispatcher::~ManualDispatcher() {
    // Pending work may own objects whose destructors submit more; drop it in rounds.
    while (!items_.empty()) {
        auto dropped = std::move(items_);
        items_.clear();
    }
}

std::shared_ptr<Queue> ManualDispatcher::makeSerialQueue(const QString& label,
                                                         QualityOfService qos) {
    queues_.push_back({label, qos});
    return std::make_shared<ManualQueue>(*this, label, qos);
}

std::shared_ptr<Queue> ManualDispatcher::mainQueue() {
    return main_;
}

QDateTime ManualDispatcher::wallNow() const {
    const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(
        now_ - (TimePoint{} + std::chrono::hours(1)));
    return wallStart_.addMSecs(sinceStart.count());
}

void ManualDispatcher::submit(const QString& label, std::weak_ptr<const void> queueAlive,
                              TimePoint due, Work work) {
    items_.emplace(Key{due, seq_++}, Item{label, std::move(queueAlive), std::move(work)});
}

void ManualDispatcher::dropWorkOf(const std::shared_ptr<const void>& queueAlive) {
    std::vector<Item> dropped;
    for (auto it = items_.begin(); it != items_.end();) {
        const auto& owner = it->second.queueAlive;
        if (!owner.owner_before(queueAlive) && !queueAlive.owner_before(owner)) {
            dropped.push_back(std::move(it->second));
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    // Released here, after the list is consistent again: their destructors may submit work.
}

void ManualDispatcher::advance(Duration d) {
    const auto target = now_ + d;
    while (!items_.empty() && items_.begin()->first.due <= target) {
        auto node = items_.extract(items_.begin());
        now_ = std::max(now_, node.key().due);
        if (node.mapped().queueAlive.expired()) {
            continue;  // its queue was destroyed
        }
        const auto outer = current_;
        current_ = node.mapped().label;
        ++ran_[current_];
        node.mapped().work();
        current_ = outer;
    }
    now_ = std::max(now_, target);
}

std::vector<std::shared_ptr<ManualDispatcher::RecordingTimer>> ManualDispatcher::timers() const {
    std::vector<std::shared_ptr<RecordingTimer>> result;
    for (const auto& weak : timers_) {
        if (auto timer = weak.lock()) {
            result.push_back(timer);
        }
    }
    return result;
}

}  // namespace nmt::testing
