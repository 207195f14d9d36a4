#pragma once

// Files on Linux: the home folder from HOME, the Desktop folder the desktop names, listings without
// a hidden attribute (a leading dot hides), and the freedesktop Trash.

#include "platform/Files.h"

namespace nmt::platform {

class LinuxFiles final : public FilesPort {
public:
    QString homeDirectory() override;
    // XDG_DESKTOP_DIR from user-dirs.dirs, as Qt reads it.
    QString desktopDirectory() override;
    bool isExecutableFile(const QString& path) override;
    std::optional<std::vector<DirectoryEntry>> listDirectory(
        const QString& path, const QStringList& namePrefixes) override;
    std::optional<QDateTime> modificationDate(const QString& path) override;
    bool trashItem(const QString& path) override;
};

}  // namespace nmt::platform
