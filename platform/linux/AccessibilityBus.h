#pragma once

// The desktop's accessibility switch: the accessibility bus launcher on the session bus
// (org.a11y.Bus) and its org.a11y.Status IsEnabled property, which desktops toggle from their
// accessibility settings. Blocking calls with a short time limit; any thread.

#include <QDBusConnection>

namespace nmt::platform {

class AccessibilityBus {
public:
    explicit AccessibilityBus(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // The launcher answers with an address and says accessibility is enabled.
    bool isEnabled() const;
    // Turns the desktop's switch on; false when the launcher did not take it.
    bool enable() const;

private:
    QDBusConnection bus_;
};

}  // namespace nmt::platform
