#pragma once

// A queue's thread on Linux: named after the end of its label (the kernel keeps 15 characters),
// and run nicer than the process the lower its quality of service (utility by 5, background by 10).

#include "platform/Dispatch.h"

namespace nmt::platform {

void setUpQueueThread(const QString& label, QualityOfService qos);

}  // namespace nmt::platform
