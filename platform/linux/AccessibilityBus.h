#pragma once

// The desktop's accessibility switch: the accessibility bus launcher on the session bus
// (org.a11y.Bus) and its org.a11y.Status IsEnabled property, which desktops toggle from their
// accessibility settings. Blocking calls with a short time limit; any thread.

#include <QDBusConnection>
#include <QString>

namespace nmt::platform {

class AccessibilityBus {
public:
    // What stands between the application and an enabled accessibility bus.
    enum class State {
        enabled,
        switchedOff,     // the launcher answers; the desktop's switch is off
        noSessionBus,    // there is no session bus to ask
        noLauncher,      // nothing answers for org.a11y.Bus (at-spi2-core is not installed)
        launcherFailed,  // the launcher answers with an error, or without a bus address
        refused,         // the launcher did not take the switch
    };
    struct Status {
        State state = State::noSessionBus;
        QString detail;  // the bus's error, where there was one
        bool operator==(const Status&) const = default;
    };

    explicit AccessibilityBus(const QDBusConnection& bus = QDBusConnection::sessionBus());

    Status status() const;
    // The launcher answers with an address and says accessibility is enabled.
    bool isEnabled() const { return status().state == State::enabled; }
    // Turns the desktop's switch on; the status after trying (refused when it did not take it).
    Status switchOn() const;
    bool enable() const { return switchOn().state == State::enabled; }

private:
    QDBusConnection bus_;
};

// The status in words for the user: what is missing and what to do. Empty when enabled.
QString accessibilityAdvice(const AccessibilityBus::Status& status);

}  // namespace nmt::platform
