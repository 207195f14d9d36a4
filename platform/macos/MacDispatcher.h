#pragma once

// The dispatch port on libdispatch itself: serial queues with a quality of service, timer sources
// with leeway, delayed submission and the main queue. Create it on the main thread; let it outlive
// every queue. Destroying a serial queue drops its pending work and waits for the item that is
// running (unless that item is the one destroying it); once the dispatcher is gone, work on the
// main queue does nothing.

#include "platform/Dispatch.h"

#include <memory>

namespace nmt::platform::macos {

class MacDispatcher final : public Dispatcher {
public:
    MacDispatcher();
    ~MacDispatcher() override;

    std::shared_ptr<Queue> makeSerialQueue(const QString& label, QualityOfService qos) override;
    std::shared_ptr<Queue> mainQueue() override;
    const Clock& clock() const override;

private:
    std::shared_ptr<Queue> main_;
};

}  // namespace nmt::platform::macos
