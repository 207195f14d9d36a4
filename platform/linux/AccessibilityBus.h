#pragma once

// The desktop's accessibility switch: the accessibility bus launcher on the session bus
// (org.a11y.Bus) and its org.a11y.Status IsEnabled property, which desktops toggle from their
// accessibility settings.
//
// The answer is kept: read from the launcher when it is first asked for, and again after the
// launcher's owner changed; in between it follows the launcher's PropertiesChanged signal, so a
// poll costs no call. Ask from any thread; the signals arrive through the event loop of the
// thread that made the object. The calls block with a short time limit.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>

class QDBusServiceWatcher;

namespace nmt::platform {

class AccessibilityBus final : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityBus(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~AccessibilityBus() override;

    // The launcher answers with an address and says accessibility is enabled.
    bool isEnabled() const;
    // Turns the desktop's switch on; false when the launcher did not take it.
    bool enable() const;

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    // What the launcher said, and a generation that every change of it counts up, so that an
    // answer read meanwhile does not replace a newer one.
    struct Answer {
        bool known = false;
        bool hasAddress = false;
        bool enabled = false;
        std::uint64_t generation = 0;
    };
    static std::uint64_t packed(const Answer& a);
    static Answer unpacked(std::uint64_t bits);
    // Replaces the kept answer by what `change` makes of it.
    template <typename Change>
    void update(Change change) const;
    Answer readFromLauncher() const;

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    mutable std::atomic<std::uint64_t> answer_{0};
};

}  // namespace nmt::platform
