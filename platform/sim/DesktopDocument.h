#pragma once

// Reads a simulated desktop from a JSON document, so that a user or a test can describe the
// client's windows and the permissions in a file and change it while the application runs.

#include "platform/sim/Desktop.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace nmt::sim {

// Why a document gave no desktop, in words for the debug log.
struct DocumentProblem {
    QString reason;
    bool operator==(const DocumentProblem&) const = default;
};

using DocumentResult = std::variant<Desktop, DocumentProblem>;

// Larger documents are refused rather than read.
inline constexpr qint64 maxDocumentBytes = 4 * 1024 * 1024;

DocumentResult parseDesktopDocument(const QByteArray& json);
// Only a regular file is read; anything else (a FIFO, a device, a folder) is unreadable, and
// nothing waits for it.
DocumentResult readDesktopDocument(const QString& path);

}  // namespace nmt::sim
