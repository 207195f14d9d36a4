#pragma once

// Polls the Accessibility and automation permissions every 2 seconds on its own serial queue and
// publishes them on the main thread. Owned by a shared_ptr; queued work holds it weakly.

#include "platform/Accessibility.h"
#include "platform/AppleEvents.h"
#include "platform/Dispatch.h"

#include <QObject>
#include <QUrl>

#include <functional>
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
    // Puts the operating system's automation question to the user, on a queue of its own (the
    // question may stay open for as long as the user takes, and the polls go on meanwhile) and
    // only once System Events runs: it is started when it does not run, and waited for at most
    // `targetLaunchWait`. Returns at once; the answer shows in the next poll.
    void requestAppleEventsPermission();
    // "Grant": asks the platform, on the service's queue, to let the user grant Accessibility.
    // Returns at once.
    void requestAccessibilityGrant();
    // Ends the service's work early, for a quit: nothing of it runs after the items running now.
    // `stopped` runs on the main thread once they have returned, at once when none runs.
    void stop(std::function<void()> stopped);

    // Written only on the main thread after construction.
    bool axTrusted() const { return axTrusted_; }
    bool aeAuthorized() const { return aeAuthorized_; }

    static const QUrl& accessibilitySettingsURL();
    static QString queueLabel() { return QStringLiteral("com.norvane.mactoolkit.permissions"); }
    static QString requestQueueLabel() {
        return QStringLiteral("com.norvane.mactoolkit.automation-request");
    }
    static constexpr auto pollInterval = std::chrono::seconds(2);
    static constexpr auto pollLeeway = std::chrono::milliseconds(500);
    static constexpr auto targetLaunchWait = std::chrono::seconds(10);
    static constexpr auto targetLaunchCheckInterval = std::chrono::milliseconds(250);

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
