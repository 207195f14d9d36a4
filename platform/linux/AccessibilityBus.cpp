#include "platform/linux/AccessibilityBus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace nmt::platform {
namespace {

using State = AccessibilityBus::State;
using Status = AccessibilityBus::Status;

const QString service = QStringLiteral("org.a11y.Bus");
const QString path = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString enabledProperty = QStringLiteral("IsEnabled");
constexpr int callTimeoutMs = 2000;

// An error reply: nothing owns the name and nothing could be started for it, or the launcher
// itself answered with an error.
Status failure(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    const QString detail =
        reply.errorMessage().isEmpty() ? name : name + QStringLiteral(": ") + reply.errorMessage();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Spawn.ServiceNotFound")) {
        return {State::noLauncher, detail};
    }
    return {State::launcherFailed, detail};
}

// Answers that carry no words of the bus's own.
bool plain(State state) {
    return state == State::enabled || state == State::switchedOff;
}

}  // namespace

AccessibilityBus::AccessibilityBus(const QDBusConnection& bus)
    : bus_(bus),
      watcher_(
          new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
    if (!bus_.isConnected()) {
        return;
    }
    // A new launcher, or none: what the old one said no longer holds.
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this] { update([](Answer& a) { a.known = false; }); });
    bus_.connect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

AccessibilityBus::~AccessibilityBus() = default;

std::uint64_t AccessibilityBus::packed(const Answer& a) {
    return a.generation << 4 | std::uint64_t(a.known) << 3 | std::uint64_t(a.state);
}

AccessibilityBus::Answer AccessibilityBus::unpacked(std::uint64_t bits) {
    return {(bits & 8) != 0, State(bits & 7), bits >> 4};
}

template <typename Change>
void AccessibilityBus::update(Change change) const {
    std::uint64_t seen = answer_.load();
    while (true) {
        Answer next = unpacked(seen);
        change(next);
        ++next.generation;
        if (answer_.compare_exchange_weak(seen, packed(next))) {
            return;
        }
    }
}

AccessibilityBus::Status AccessibilityBus::status() const {
    if (!bus_.isConnected()) {
        return {State::noSessionBus, bus_.lastError().message()};
    }
    const std::uint64_t seen = answer_.load();
    Answer answer = unpacked(seen);
    if (!answer.known) {
        const Status read = readFromLauncher();
        if (!plain(read.state)) {
            std::lock_guard lock(detailMutex_);
            detail_ = read.detail;
        }
        answer.known = true;
        answer.state = read.state;
        // Kept unless something changed while we asked; the answer holds for this call anyway.
        std::uint64_t expected = seen;
        answer_.compare_exchange_strong(expected, packed(answer));
        return read;
    }
    if (plain(answer.state)) {
        return {answer.state, {}};
    }
    std::lock_guard lock(detailMutex_);
    return {answer.state, detail_};
}

AccessibilityBus::Status AccessibilityBus::readFromLauncher() const {
    const auto address = bus_.call(
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetAddress")),
        QDBus::Block, callTimeoutMs);
    if (address.type() != QDBusMessage::ReplyMessage) {
        return failure(address);
    }
    if (address.arguments().isEmpty() || address.arguments().front().toString().isEmpty()) {
        return {State::launcherFailed, QStringLiteral("no bus address")};
    }
    auto get =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << enabledProperty;
    const auto reply = bus_.call(get, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return failure(reply);
    }
    if (reply.arguments().isEmpty()) {
        return {State::launcherFailed, QStringLiteral("no IsEnabled value")};
    }
    const bool on = reply.arguments().front().value<QDBusVariant>().variant().toBool();
    return {on ? State::enabled : State::switchedOff, {}};
}

void AccessibilityBus::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated) {
    if (interface != statusInterface) {
        return;
    }
    if (invalidated.contains(enabledProperty)) {
        update([](Answer& a) { a.known = false; });
    } else if (changed.contains(enabledProperty)) {
        QVariant value = changed.value(enabledProperty);
        if (value.canConvert<QDBusVariant>()) {
            value = qvariant_cast<QDBusVariant>(value).variant();
        }
        const State now = value.toBool() ? State::enabled : State::switchedOff;
        // A launcher that announces works: an answer that said otherwise is read again.
        update([now](Answer& a) {
            if (plain(a.state)) {
                a.state = now;
            } else {
                a.known = false;
            }
        });
    }
}

AccessibilityBus::Status AccessibilityBus::switchOn() const {
    if (!bus_.isConnected()) {
        return {State::noSessionBus, bus_.lastError().message()};
    }
    auto set =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << enabledProperty << QVariant::fromValue(QDBusVariant(true));
    const auto reply = bus_.call(set, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Status why = failure(reply);
        if (why.state == State::launcherFailed) {
            why.state = State::refused;
        }
        return why;
    }
    // Read again, not left to the signal that follows: the next poll sees the switch at once.
    update([](Answer& a) { a.known = false; });
    return status();
}

QString accessibilityAdvice(const AccessibilityBus::Status& status) {
    const QString because =
        status.detail.isEmpty() ? QString() : QStringLiteral(" (") + status.detail + u')';
    switch (status.state) {
        case State::enabled:
            return {};
        case State::switchedOff:
            return QStringLiteral("The desktop's accessibility switch is off: Grant turns it on.");
        case State::noSessionBus:
            return QStringLiteral(
                       "There is no D-Bus session bus to find the accessibility bus on%1: start "
                       "the application from a desktop session, or under dbus-run-session.")
                .arg(because);
        case State::noLauncher:
            return QStringLiteral(
                "The accessibility bus is missing: install at-spi2-core "
                "(sudo apt install at-spi2-core), then press Grant.");
        case State::launcherFailed:
            return QStringLiteral(
                       "The accessibility bus launcher (org.a11y.Bus) does not work%1: "
                       "reinstall at-spi2-core, or log out and in again.")
                .arg(because);
        case State::refused:
            return QStringLiteral(
                       "The accessibility bus did not let the switch be turned on%1: turn on "
                       "accessibility in the desktop's settings.")
                .arg(because);
    }
    return {};
}

}  // namespace nmt::platform
