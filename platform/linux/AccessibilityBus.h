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
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <mutex>

class QDBusServiceWatcher;

namespace nmt::platform {

class AccessibilityBus final : public QObject {
    Q_OBJECT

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
    ~AccessibilityBus() override;

    Status status() const;
    // The launcher answers with an address and says accessibility is enabled.
    bool isEnabled() const { return status().state == State::enabled; }
    // Turns the desktop's switch on; the status after trying (refused when it did not take it).
    Status switchOn() const;
    bool enable() const { return switchOn().state == State::enabled; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    // The kept state in one word: a generation that every change counts up (so that an answer
    // read meanwhile does not replace a newer one), whether there is an answer, and its state.
    struct Answer {
        bool known = false;
        State state = State::noLauncher;
        std::uint64_t generation = 0;
    };
    static std::uint64_t packed(const Answer& a);
    static Answer unpacked(std::uint64_t bits);
    // Replaces the kept answer by what `change` makes of it.
    template <typename Change>
    void update(Change change) const;
    Status readFromLauncher() const;

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    mutable std::atomic<std::uint64_t> answer_{0};
    // The bus's words for a failed answer; only failures take the lock.
    mutable std::mutex detailMutex_;
    mutable QString detail_;
};

// The status in words for the user: what is missing and what to do. Empty when enabled.
QString accessibilityAdvice(const AccessibilityBus::Status& status);

}  // namespace nmt::platform
