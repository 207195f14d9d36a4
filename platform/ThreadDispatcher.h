#pragma once

// The dispatcher the application runs on where the platform has no dispatch library of its own:
// one background thread per serial queue, and the Qt event loop of the main thread as the main
// queue. Delayed work with a leeway lets the queue's thread sleep that much longer, so that the
// platform can wake it together with other timers. Destroying a queue drops its pending work and
// waits for the item that is running; should the last owner let go from inside one of the queue's
// own items, the dispatcher joins that thread when it goes. Create the dispatcher on the main
// thread after the application object, and let it outlive every queue and every user of the main
// queue.

#include "platform/Dispatch.h"

#include <functional>
#include <memory>

class QObject;

namespace nmt::platform {

struct InboxItems;

class ThreadDispatcher final : public Dispatcher {
public:
    // Runs first on every queue's new thread: the platform names it and sets its priority.
    using ThreadSetup = std::function<void(const QString& label, QualityOfService qos)>;

    // Runs on a queue's thread before it sleeps until a due item: how late the wake-up may come
    // (zero: the platform's usual precision).
    using WaitSlack = std::function<void(Duration lateness)>;

    explicit ThreadDispatcher(ThreadSetup setup = {}, WaitSlack slack = {});
    ~ThreadDispatcher() override;

    std::shared_ptr<Queue> makeSerialQueue(const QString& label, QualityOfService qos) override;
    std::shared_ptr<Queue> mainQueue() override;
    const Clock& clock() const override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<InboxItems> items_;
    std::unique_ptr<QObject> inbox_;
    std::shared_ptr<Queue> main_;
};

}  // namespace nmt::platform
