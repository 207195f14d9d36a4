#include "platform/linux/AccessibilityBus.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace nmt::platform {
namespace {

const QString service = QStringLiteral("org.a11y.Bus");
const QString path = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int callTimeoutMs = 2000;

}  // namespace

AccessibilityBus::AccessibilityBus(const QDBusConnection& bus) : bus_(bus) {}

bool AccessibilityBus::isEnabled() const {
    if (!bus_.isConnected()) {
        return false;
    }
    const auto address = bus_.call(
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetAddress")),
        QDBus::Block, callTimeoutMs);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty() ||
        address.arguments().front().toString().isEmpty()) {
        return false;
    }
    auto get =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << QStringLiteral("IsEnabled");
    const auto reply = bus_.call(get, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

bool AccessibilityBus::enable() const {
    if (!bus_.isConnected()) {
        return false;
    }
    auto set =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    return bus_.call(set, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace nmt::platform
