#pragma once

// A queue's thread on Linux: named after the end of its label (the kernel keeps 15 characters),
// and run nicer than the process the lower its quality of service (utility by 5, background by 10).

#include "platform/Dispatch.h"

namespace nmt::platform {

void setUpQueueThread(const QString& label, QualityOfService qos);

// The calling thread's timer slack: how late the kernel may end its timed waits, to wake it with
// other timers (zero: the thread's default).
void setQueueThreadWaitSlack(Duration lateness);

}  // namespace nmt::platform
