#include "platform/linux/LogindWakeSource.h"

namespace nmt::platform {

LogindWakeSource::LogindWakeSource(std::function<void()> onWake, const QDBusConnection& bus)
    : onWake_(std::move(onWake)) {
    if (!bus.isConnected()) {
        return;
    }
    // Naming the service makes the bus deliver only what the login manager itself sends.
    QDBusConnection connection(bus);
    listening_ = connection.connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
}

void LogindWakeSource::prepareForSleep(bool goingToSleep) {
    if (!goingToSleep) {
        onWake_();
    }
}

}  // namespace nmt::platform
