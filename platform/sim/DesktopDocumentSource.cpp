#include "platform/sim/DesktopDocumentSource.h"

#include "platform/PrivateFile.h"
#include "platform/sim/DesktopDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace nmt::sim {

DesktopDocumentSource::DesktopDocumentSource(QString path,
                                             std::function<void(const QString&)> onProblem)
    : path_(std::move(path)), onProblem_(std::move(onProblem)) {}

Desktop DesktopDocumentSource::current() {
    return *snapshot();
}

SimulatedDesktop::Snapshot DesktopDocumentSource::snapshot() {
    const auto stamp = platform::fileStamp(path_);
    {
        std::lock_guard lock(mutex_);
        if (read_ && stamp == stamp_) {
            return desktop_;
        }
    }
    // Read outside the lock: whatever the file does, it holds up only the caller that reads it,
    // never one that only wants the desktop read before.
    DocumentResult read = readDesktopDocument(path_);
    std::optional<QString> problem;
    SimulatedDesktop::Snapshot fresh;
    if (auto* desktop = std::get_if<Desktop>(&read)) {
        fresh = std::make_shared<const Desktop>(std::move(*desktop));
    } else {
        fresh = std::make_shared<const Desktop>();
        problem = std::get<DocumentProblem>(read).reason;
    }
    std::optional<QString> report;
    {
        std::lock_guard lock(mutex_);
        read_ = true;
        stamp_ = stamp;
        desktop_ = fresh;
        if (problem != problem_) {
            report = problem
                         ? QStringLiteral("Desktop document %1: %2; answering as an empty desktop")
                               .arg(path_, *problem)
                         : QStringLiteral("Desktop document %1: read").arg(path_);
            problem_ = problem;
        }
    }
    if (report && onProblem_) {
        onProblem_(*report);
    }
    return fresh;
}

QString DesktopDocumentSource::eventLogPath(const QString& documentPath) {
    const QFileInfo info(documentPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".events.log"));
}

void appendEventLine(const QString& path, const Event& e) {
    QJsonObject line;
    if (std::holds_alternative<event::SelfActivated>(e)) {
        line["event"] = "activateSelf";
    } else if (auto* app = std::get_if<event::AppActivated>(&e)) {
        line["event"] = "activate";
        line["pid"] = app->pid;
        line["options"] = int(app->options);
    } else if (auto* raise = std::get_if<event::WindowRaised>(&e)) {
        line["event"] = "raise";
        line["pid"] = raise->pid;
        line["window"] = raise->windowIndex;
        line["title"] = raise->title;
    } else if (auto* yield = std::get_if<event::ActivationYielded>(&e)) {
        line["event"] = "yield";
        line["pid"] = yield->pid;
    } else if (auto* set = std::get_if<event::WindowAttributeSet>(&e)) {
        line["event"] = "setAttribute";
        line["pid"] = set->pid;
        line["window"] = set->windowIndex;
        line["attribute"] = set->attribute;
        line["value"] = set->value;
    } else if (std::holds_alternative<event::AccessibilityGrantRequested>(e)) {
        line["event"] = "grant";
    } else if (auto* launch = std::get_if<event::TargetLaunched>(&e)) {
        line["event"] = "launch";
        line["bundleIdentifier"] = launch->bundleIdentifier;
    } else if (auto* asked = std::get_if<event::PermissionAsked>(&e); asked && asked->askUser) {
        line["event"] = "automationQuestion";
    } else {
        // Permission queries (one every poll) are not part of the focus log.
        return;
    }
    // The sink runs on the thread that caused the event.
    const QCoreApplication* app = QCoreApplication::instance();
    line["mainThread"] = app && QThread::currentThread() == app->thread();
    line["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // Beside a document the user chose: a link planted under the log's name is not written
    // through, and neither is a folder of someone else.
    platform::PrivateFile file =
        platform::openPrivateFile(path, platform::PrivateFileMode::keepContents);
    if (!file.file) {
        qWarning().noquote() << "Event not logged:" << file.problem;
        return;
    }
    file.file->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

}  // namespace nmt::sim
