#pragma once

// Files: the home folder, directory listings, modification times, executability and the Trash.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace nmt::platform {

struct DirectoryEntry {
    QString name;
    QString path;
};

class FilesPort {
public:
    virtual ~FilesPort() = default;
    virtual QString homeDirectory() = 0;
    // The user's Desktop folder, where the reports are; the home folder's "Desktop" unless the
    // desktop names another.
    virtual QString desktopDirectory() { return homeDirectory() + QStringLiteral("/Desktop"); }
    // An existing regular file the user may execute.
    virtual bool isExecutableFile(const QString& path) = 0;
    // Shallow, hidden entries skipped, in the platform's order; absent when the folder cannot be
    // listed. Names only: nothing about the entries is read.
    virtual std::optional<std::vector<DirectoryEntry>> listDirectory(const QString& path) = 0;
    // The content modification time; absent when it cannot be read.
    virtual std::optional<QDateTime> modificationDate(const QString& path) = 0;
    // Moves the item into the user's Trash; false when it was not moved there.
    virtual bool trashItem(const QString& path) = 0;
};

}  // namespace nmt::platform
