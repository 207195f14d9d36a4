#pragma once

// Runs a detection pass every 5 seconds, and once more 3 seconds after each system wake, on its
// own serial queue, feeds every pass's trace lines to the debug log, and publishes the outcome on
// the main thread. Owned by a shared_ptr; queued work holds it weakly.

#include "debuglog/DebugLog.h"
#include "platform/Dispatch.h"
#include "platform/Workspace.h"
#include "session/DetectSessions.h"
#include "session/DetectorStatus.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace nmt {

class SessionMonitor : public QObject, public std::enable_shared_from_this<SessionMonitor> {
    Q_OBJECT

public:
    struct Ports {
        DetectionPorts detection;
        platform::WorkspacePort& workspace;  // for the system-wake notification
        platform::Dispatcher& dispatch;
    };

    // Starts nothing.
    static std::shared_ptr<SessionMonitor> create(Ports ports, std::shared_ptr<DebugLog> debugLog);
    ~SessionMonitor() override;

    // First pass at once on the monitor's queue, then every 5 seconds; registers for wake.
    void start();
    // Ends monitoring early, for a quit: no pass after the one running now. `stopped` runs on
    // the main thread once that pass has returned, at once when none runs.
    void stop(std::function<void()> stopped);

    // Written only on the main thread.
    const DetectorStatus& status() const { return status_; }
    const std::optional<QDateTime>& lastUpdated() const { return lastUpdated_; }

    static constexpr auto pollInterval = std::chrono::seconds(5);
    static constexpr auto pollLeeway = std::chrono::milliseconds(200);
    static constexpr auto wakeDelay = std::chrono::seconds(3);
    static QString queueLabel() { return QStringLiteral("com.norvane.mactoolkit.session-monitor"); }

signals:
    // Emitted after the property changed, on the main thread.
    void statusChanged();
    void lastUpdatedChanged();

private:
    SessionMonitor(Ports ports, std::shared_ptr<DebugLog> debugLog);
    void registerWakeObserver();
    void publish(const DetectorStatus& status, const QDateTime& finished);

    // The rest is private to the implementation.
    struct Impl;
    std::unique_ptr<Impl> impl_;
    DetectorStatus status_ = DetectorStatus::appNotRunning();
    std::optional<QDateTime> lastUpdated_;
};

}  // namespace nmt
