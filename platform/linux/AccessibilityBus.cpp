#include "platform/linux/AccessibilityBus.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace nmt::platform {
namespace {

const QString service = QStringLiteral("org.a11y.Bus");
const QString path = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString enabledProperty = QStringLiteral("IsEnabled");
constexpr int callTimeoutMs = 2000;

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
    return a.generation << 3 | std::uint64_t(a.known) << 2 | std::uint64_t(a.hasAddress) << 1 |
           std::uint64_t(a.enabled);
}

AccessibilityBus::Answer AccessibilityBus::unpacked(std::uint64_t bits) {
    return {(bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0, bits >> 3};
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

bool AccessibilityBus::isEnabled() const {
    if (!bus_.isConnected()) {
        return false;
    }
    const std::uint64_t seen = answer_.load();
    Answer answer = unpacked(seen);
    if (!answer.known) {
        const Answer read = readFromLauncher();
        answer.known = true;
        answer.hasAddress = read.hasAddress;
        answer.enabled = read.enabled;
        // Kept unless something changed while we asked; the answer holds for this call anyway.
        std::uint64_t expected = seen;
        answer_.compare_exchange_strong(expected, packed(answer));
    }
    return answer.hasAddress && answer.enabled;
}

AccessibilityBus::Answer AccessibilityBus::readFromLauncher() const {
    Answer read;
    const auto address = bus_.call(
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetAddress")),
        QDBus::Block, callTimeoutMs);
    read.hasAddress = address.type() == QDBusMessage::ReplyMessage &&
                      !address.arguments().isEmpty() &&
                      !address.arguments().front().toString().isEmpty();
    if (!read.hasAddress) {
        return read;
    }
    auto get =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << enabledProperty;
    const auto reply = bus_.call(get, QDBus::Block, callTimeoutMs);
    read.enabled = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                   reply.arguments().front().value<QDBusVariant>().variant().toBool();
    return read;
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
        const bool enabled = value.toBool();
        update([enabled](Answer& a) { a.enabled = enabled; });
    }
}

bool AccessibilityBus::enable() const {
    if (!bus_.isConnected()) {
        return false;
    }
    auto set =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << enabledProperty << QVariant::fromValue(QDBusVariant(true));
    if (bus_.call(set, QDBus::Block, callTimeoutMs).type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    // The launcher took it: the next poll need not wait for its signal.
    update([](Answer& a) { a.enabled = true; });
    return true;
}

}  // namespace nmt::platform
