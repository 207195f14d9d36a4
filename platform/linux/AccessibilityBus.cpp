#include "platform/linux/AccessibilityBus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>

namespace nmt::platform {
namespace {

using State = AccessibilityBus::State;
using Status = AccessibilityBus::Status;

const QString service = QStringLiteral("org.a11y.Bus");
const QString path = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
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

}  // namespace

AccessibilityBus::AccessibilityBus(const QDBusConnection& bus) : bus_(bus) {}

AccessibilityBus::Status AccessibilityBus::status() const {
    if (!bus_.isConnected()) {
        return {State::noSessionBus, bus_.lastError().message()};
    }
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
    get << statusInterface << QStringLiteral("IsEnabled");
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

AccessibilityBus::Status AccessibilityBus::switchOn() const {
    if (!bus_.isConnected()) {
        return {State::noSessionBus, bus_.lastError().message()};
    }
    auto set =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    const auto reply = bus_.call(set, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Status why = failure(reply);
        if (why.state == State::launcherFailed) {
            why.state = State::refused;
        }
        return why;
    }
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
