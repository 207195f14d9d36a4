#pragma once

// Polls the Accessibility and automation permissions every 2 seconds on its own serial queue and
// publishes them on the main thread. Owned by a shared_ptr; queued work holds it weakly.

#include "platform/Accessibility.h"
#include "platform/AppleEvents.h"
#include "platform/Dispatch.h"

#include <QObject>
#include <QUrl>

#include <memory>

namespace nmt {

class PermissionsService : public QObject, public std::enable_shared_from_this<PermissionsService> {
    Q_OBJECT

public:
    struct Ports {
        platform::AccessibilityPort& accessibility;
        platform::AppleEventsPort& appleEvents;
        platform::Dispatcher& dispatch;
    };

    // Reads both permissions on the calling thread; starts nothing.
    static std::shared_ptr<PermissionsService> create(Ports ports);
    ~PermissionsService() override;

    // First poll 2 seconds later, then every 2 seconds.
    void start();
    // May put the operating system's consent question to the user; returns when it is settled.
    void requestAppleEventsPermission();

    // Written only on the main thread after construction.
    bool axTrusted() const { return axTrusted_; }
    bool aeAuthorized() const { return aeAuthorized_; }

    static const QUrl& accessibilitySettingsURL();
    static QString queueLabel() { return QStringLiteral("com.norvane.mactoolkit.permissions"); }
    static constexpr auto pollInterval = std::chrono::seconds(2);
    static constexpr auto pollLeeway = std::chrono::milliseconds(500);

signals:
    // Emitted after the property changed, on the main thread.
    void axTrustedChanged();
    void aeAuthorizedChanged();

private:
    explicit PermissionsService(Ports ports);
    void publish(bool ax, bool ae);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool axTrusted_ = false;
    bool aeAuthorized_ = false;
};

}  // namespace nmt
