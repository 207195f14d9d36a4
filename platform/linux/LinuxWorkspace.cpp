#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/LogindWakeSource.h"
#include "platform/linux/NativePath.h"

#include <QDesktopServices>
#include <QProcess>

namespace nmt::platform {

LinuxWorkspace::LinuxWorkspace(const QDBusConnection& bus)
    : wakeSource_(std::make_unique<LogindWakeSource>([this] { notifyWake(); }, bus)) {}

LinuxWorkspace::~LinuxWorkspace() = default;

bool LinuxWorkspace::openURL(const QUrl& url) {
    // A QUrl cannot carry a file name that is not UTF-8: such a file goes to the same opener as
    // its URL text, which holds the name's own bytes.
    if (url.isLocalFile() && !isUtf8Path(url.toLocalFile())) {
        return QProcess::startDetached(QStringLiteral("xdg-open"),
                                       {QString::fromLatin1(encodedFileUrl(url.toLocalFile()))});
    }
    return QDesktopServices::openUrl(url);
}

WakeObserverToken LinuxWorkspace::addWakeObserver(std::function<void()> onWake) {
    return observers_.add(std::move(onWake));
}

void LinuxWorkspace::removeWakeObserver(WakeObserverToken token) {
    observers_.remove(token);
}

void LinuxWorkspace::notifyWake() {
    observers_.notify();
}

}  // namespace nmt::platform
