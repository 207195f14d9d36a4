#pragma once

// The dispatcher the application runs on: one background thread per serial queue, and the Qt
// event loop of the main thread as the main queue. Create it on the main thread after the
// application object.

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
