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

#include <vector>

namespace nmt::sim {

DesktopDocumentSource::DesktopDocumentSource(QString path,
                                             std::function<void(const QString&)> onProblem)
    : path_(std::move(path)), onProblem_(std::move(onProblem)) {}

Desktop DesktopDocumentSource::current() {
    return *snapshot();
}

DesktopDocumentSource::Reading& DesktopDocumentSource::readingOfThisThread() {
    thread_local std::vector<Reading> readings;
    // The readings of sources that are gone are dropped on the way.
    std::erase_if(readings, [](const Reading& r) { return r.source.expired(); });
    for (Reading& reading : readings) {
        if (!reading.source.owner_before(identity_) && !identity_.owner_before(reading.source)) {
            return reading;
        }
    }
    return readings.emplace_back(Reading{identity_, {}, nullptr});
}

SimulatedDesktop::Snapshot DesktopDocumentSource::snapshot() {
    Reading& reading = readingOfThisThread();
    const auto stamp = platform::fileStamp(path_);
    if (reading.desktop && reading.stamp == stamp) {
        return reading.desktop;
    }
    reading.stamp = stamp;
    DocumentResult read = readDesktopDocument(path_);
    std::optional<QString> problem;
    if (auto* desktop = std::get_if<Desktop>(&read)) {
        reading.desktop = std::make_shared<const Desktop>(std::move(*desktop));
    } else {
        reading.desktop = std::make_shared<const Desktop>();
        problem = std::get<DocumentProblem>(read).reason;
    }
    // Keeps the answer: the callback may ask again on this thread.
    const SimulatedDesktop::Snapshot answer = reading.desktop;
    noteHealth(problem);
    return answer;
}

void DesktopDocumentSource::noteHealth(const std::optional<QString>& problem) {
    std::optional<QString> report;
    {
        std::lock_guard lock(healthMutex_);
        if (problem == problem_) {
            return;
        }
        problem_ = problem;
        report = problem ? QStringLiteral("Desktop document %1: %2; answering as an empty desktop")
                               .arg(path_, *problem)
                         : QStringLiteral("Desktop document %1: read").arg(path_);
    }
    if (onProblem_) {
        onProblem_(*report);
    }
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
