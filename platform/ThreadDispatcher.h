#pragma once

// The dispatcher the application runs on: one background thread per serial queue, and the Qt
// event loop of the main thread as the main queue. A lower quality of service runs its thread
// nicer than the process (utility by 5, background by 10). Destroying a queue drops its pending
// work and waits for the item that is running. Create the dispatcher on the main thread after the
// application object, and let it outlive every queue and every user of the main queue.

#include "platform/Dispatch.h"

class QObject;

namespace nmt::platform {

class ThreadDispatcher final : public Dispatcher {
public:
    ThreadDispatcher();
    ~ThreadDispatcher() override;

    std::shared_ptr<Queue> makeSerialQueue(const QString& label, QualityOfService qos) override;
    std::shared_ptr<Queue> mainQueue() override;
    TimePoint now() const override;
    QDateTime wallNow() const override;

private:
    std::shared_ptr<Queue> main_;
};

}  // namespace nmt::platform
