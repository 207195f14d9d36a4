#include "platform/linux/LinuxThreads.h"

#include <algorithm>
#include <cerrno>

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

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

}  // namespace

void setUpQueueThread(const QString& label, QualityOfService qos) {
    pthread_setname_np(pthread_self(), label.right(15).toUtf8().constData());
    const int offset = nicenessOffset(qos);
    if (offset == 0) {
        return;
    }
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int inherited = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0) {
        ::setpriority(PRIO_PROCESS, tid, inherited + offset);
    }
}

void setQueueThreadWaitSlack(Duration lateness) {
    // Zero asks for the default again.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(lateness).count();
    ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(std::max<long long>(ns, 0)), 0, 0, 0);
}

}  // namespace nmt::platform
