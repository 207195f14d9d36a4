#pragma once

// System wake on Linux: the login manager's PrepareForSleep(false) signal on the system bus.
// Lives on the thread that creates it, which is where the wake is reported.

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace nmt::platform {

class LogindWakeSource final : public QObject {
    Q_OBJECT

public:
    // Without a bus there is never a wake, and nothing waits for one.
    explicit LogindWakeSource(std::function<void()> onWake,
                              const QDBusConnection& bus = QDBusConnection::systemBus());

    bool listening() const { return listening_; }

private slots:
    void prepareForSleep(bool goingToSleep);

private:
    std::function<void()> onWake_;
    bool listening_ = false;
};

}  // namespace nmt::platform
