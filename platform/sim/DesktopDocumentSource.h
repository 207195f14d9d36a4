#pragma once

// The desktop document as the simulated desktop's provider: the file is looked at on every call
// and parsed again whenever it changed, so a user or a test can rewrite it while the application
// runs. A missing, unreadable or malformed document answers as the empty desktop (both
// permissions granted, client not running), and the reason is reported once.
//
// Each thread that asks keeps its own reading of the document (the two pollers ask from two
// threads), so asking never waits for another thread; a thread that finds the file changed
// parses it again itself.

#include "platform/FileStamp.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimulatedDesktop.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace nmt::sim {

class DesktopDocumentSource {
public:
    // `onProblem` gets one line each time the document's state of health changes (a new problem,
    // or the document readable again); it may be called on any thread.
    DesktopDocumentSource(QString path, std::function<void(const QString&)> onProblem);

    Desktop current();
    // The same, shared: unchanged until the document changes.
    SimulatedDesktop::Snapshot snapshot();
    const QString& path() const { return path_; }

    // The file beside the document that activations and raises are appended to.
    static QString eventLogPath(const QString& documentPath);

private:
    // What one thread read last of one source.
    struct Reading {
        std::weak_ptr<const int> source;
        std::optional<platform::FileStamp> stamp;  // absent: nothing there, a state of its own
        SimulatedDesktop::Snapshot desktop;        // null until the thread has read
    };
    Reading& readingOfThisThread();
    // Reports the document's state of health when it differs from the last one reported.
    void noteHealth(const std::optional<QString>& problem);

    const QString path_;
    const std::function<void(const QString&)> onProblem_;
    // Names this source in the threads' readings, which outlive it.
    const std::shared_ptr<const int> identity_ = std::make_shared<const int>(0);
    std::mutex healthMutex_;  // taken only by a thread that read the document anew
    std::optional<QString> problem_;
};

// Appends one JSON line per activation or raise to `path`.
void appendEventLine(const QString& path, const Event& event);

}  // namespace nmt::sim
