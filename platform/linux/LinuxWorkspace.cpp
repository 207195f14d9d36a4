#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/LogindWakeSource.h"

#include <QDesktopServices>

namespace nmt::platform {

LinuxWorkspace::LinuxWorkspace(WorkspacePort& applications, const QDBusConnection& bus)
    : applications_(applications),
      wakeSource_(std::make_unique<LogindWakeSource>([this] { notifyWake(); }, bus)) {}

LinuxWorkspace::~LinuxWorkspace() = default;

std::vector<RunningApplication> LinuxWorkspace::runningApplications(
    const QString& bundleIdentifier) {
    return applications_.runningApplications(bundleIdentifier);
}

std::optional<RunningApplication> LinuxWorkspace::runningApplication(std::int32_t pid) {
    return applications_.runningApplication(pid);
}

bool LinuxWorkspace::activate(const RunningApplication& app, unsigned options) {
    return applications_.activate(app, options);
}

void LinuxWorkspace::activateSelfIgnoringOtherApps() {
    applications_.activateSelfIgnoringOtherApps();
}

bool LinuxWorkspace::openURL(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

WakeObserverToken LinuxWorkspace::addWakeObserver(std::function<void()> onWake) {
    std::lock_guard lock(mutex_);
    const auto token = nextToken_++;
    observers_.emplace(token, std::move(onWake));
    return token;
}

void LinuxWorkspace::removeWakeObserver(WakeObserverToken token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void LinuxWorkspace::notifyWake() {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer();
    }
}

}  // namespace nmt::platform
