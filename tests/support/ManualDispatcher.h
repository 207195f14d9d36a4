#pragma once

// A dispatcher for tests: every queue runs on the calling thread, and time moves only when the
// test says so. Work runs in order of due time, then submission order, so a 5-second period is
// exercised in microseconds and the same way every time. Like the real dispatcher, a destroyed
// queue drops its pending work.

#include "platform/Dispatch.h"

#include <cstdint>
#include <map>
#include <vector>

namespace nmt::testing {

class ManualDispatcher final : public platform::Dispatcher, public platform::Clock {
public:
    explicit ManualDispatcher(QDateTime wallStart = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5),
                                                              Qt::UTC));
    ~ManualDispatcher() override;

    std::shared_ptr<platform::Queue> makeSerialQueue(const QString& label,
                                                     platform::QualityOfService qos) override;
    std::shared_ptr<platform::Queue> mainQueue() override;
    const platform::Clock& clock() const override { return *this; }
    platform::TimePoint now() const override { return now_; }
    QDateTime wallNow() const override;

    // Runs every item that comes due within d, moving the clock to each item's time.
    void advance(platform::Duration d);
    // Runs what is due now, including what that work submits for now.
    void runUntilIdle() { advance(platform::Duration::zero()); }
    // Moves the clock without running anything: work that blocks for d calls this.
    void elapse(platform::Duration d) { now_ += d; }

    std::size_t pendingCount() const { return items_.size(); }
    // The label of the queue whose work is running, or empty outside work.
    QString currentQueueLabel() const { return current_; }
    // How many work items have run on the queue of that label.
    std::size_t ranOn(const QString& label) const {
        const auto it = ran_.find(label);
        return it == ran_.end() ? 0 : it->second;
    }
    bool onMainQueue() const { return current_ == mainLabel(); }
    static QString mainLabel() { return QStringLiteral("main"); }

    struct QueueInfo {
        QString label;
        platform::QualityOfService qos;
    };
    const std::vector<QueueInfo>& createdQueues() const { return queues_; }

    // A timer made on one of the queues, with what its owner asked of it.
    class RecordingTimer;
    struct TimerSettings {
        platform::TimePoint deadline;
        platform::Duration interval{};
        platform::Duration leeway{};
        bool resumed = false;
        bool cancelled = false;
    };
    // Every timer made on any queue that is still alive, in creation order.
    std::vector<std::shared_ptr<RecordingTimer>> timers() const;

private:
    class ManualQueue;
    struct Key {
        platform::TimePoint due;
        std::uint64_t seq;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };
    struct Item {
        QString label;
        std::weak_ptr<const void> queueAlive;
        platform::Work work;
    };
    void submit(const QString& label, std::weak_ptr<const void> queueAlive, platform::TimePoint due,
                platform::Work work);
    void dropWorkOf(const std::shared_ptr<const void>& queueAlive);

    const std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
    platform::TimePoint now_{};
    QDateTime wallStart_;
    std::uint64_t seq_ = 0;
    std::map<Key, Item> items_;
    QString current_;
    std::map<QString, std::size_t> ran_;
    std::shared_ptr<platform::Queue> main_;
    std::vector<QueueInfo> queues_;
    std::vector<std::weak_ptr<RecordingTimer>> timers_;
};

class ManualDispatcher::RecordingTimer final : public platform::TimerSource {
public:
    explicit RecordingTimer(std::shared_ptr<platform::TimerSource> inner)
        : inner_(std::move(inner)) {}
    void schedule(platform::TimePoint deadline, platform::Duration interval,
                  platform::Duration leeway) override;
    void setEventHandler(platform::Work handler) override {
        inner_->setEventHandler(std::move(handler));
    }
    void resume() override;
    void cancel() override;
    TimerSettings settings() const { return settings_; }

private:
    std::shared_ptr<platform::TimerSource> inner_;
    TimerSettings settings_;
};

}  // namespace nmt::testing
