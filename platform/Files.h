#pragma once

// Files: the home folder, directory listings, modification times, executability and the Trash.

#include <QDateTime>
#include <QString>
#include <QStringList>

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
    // Shallow, in the platform's order: the entries whose name begins with one of `namePrefixes`
    // (every entry when there is none), hidden entries and folders skipped; absent when the
    // folder cannot be listed. Only names and kinds are read, and only the names kept become
    // text.
    virtual std::optional<std::vector<DirectoryEntry>> listDirectory(
        const QString& path, const QStringList& namePrefixes) = 0;
    // The content modification time; absent when it cannot be read.
    virtual std::optional<QDateTime> modificationDate(const QString& path) = 0;
    // Moves the item into the user's Trash, a file but never a folder; false when it was not
    // moved there.
    virtual bool trashItem(const QString& path) = 0;
};

}  // namespace nmt::platform
