#pragma once

// The desktop document as the simulated desktop's provider: the file is looked at on every call
// and parsed again whenever it changed, so a user or a test can rewrite it while the application
// runs. A missing, unreadable or malformed document answers as the empty desktop (both
// permissions granted, client not running), and the reason is reported once.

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
    const QString path_;
    const std::function<void(const QString&)> onProblem_;
    std::mutex mutex_;
    // What the document was when last read (absent: nothing there, which is a state of its own).
    bool read_ = false;
    std::optional<platform::FileStamp> stamp_;
    SimulatedDesktop::Snapshot desktop_ = std::make_shared<const Desktop>();
    std::optional<QString> problem_;
};

// Appends one JSON line per activation or raise to `path`.
void appendEventLine(const QString& path, const Event& event);

}  // namespace nmt::sim
