#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/LogindWakeSource.h"
#include "platform/linux/NativePath.h"

#include <QDesktopServices>
#include <QProcess>

#include <algorithm>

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

namespace {

// What xdg-open's exit status means, in words (xdg-utils: 1 bad arguments, 2 no such file, 3 a
// tool it needs is missing, 4 the action failed).
QString openerFailure(int exitCode, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit) {
        return QStringLiteral("xdg-open stopped before it was done");
    }
    switch (exitCode) {
        case 0:
            return {};
        case 2:
            return QStringLiteral("the file is not there");
        case 3:
            return QStringLiteral("xdg-open lacks a tool it needs");
        case 4:
            return QStringLiteral("no application could open it");
        default:
            return QStringLiteral("xdg-open failed (status %1)").arg(exitCode);
    }
}

}  // namespace

void LinuxWorkspace::openFile(const QUrl& url, std::function<void(const QString&)> done) {
    if (!url.isLocalFile()) {
        WorkspacePort::openFile(url, std::move(done));
        return;
    }
    // A file name that is not UTF-8 goes as its URL text, which holds the name's own bytes.
    const QString path = url.toLocalFile();
    const QString argument = isUtf8Path(path) ? path : QString::fromLatin1(encodedFileUrl(path));
    auto opener = std::make_unique<QProcess>();
    QProcess* process = opener.get();
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // One answer per request: the exit, or the failure to start.
    auto answer = [this, process, done = std::move(done)](const QString& failure) {
        const auto it = std::find_if(openers_.begin(), openers_.end(),
                                     [process](const auto& o) { return o.get() == process; });
        if (it == openers_.end()) {
            return;
        }
        it->release()->deleteLater();
        openers_.erase(it);
        done(failure);
    };
    QObject::connect(process, &QProcess::finished, [answer](int code, QProcess::ExitStatus status) {
        answer(openerFailure(code, status));
    });
    QObject::connect(process, &QProcess::errorOccurred, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            answer(QStringLiteral("xdg-open could not be started"));
        }
    });
    openers_.push_back(std::move(opener));
    process->start();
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
