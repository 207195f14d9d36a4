#pragma once

// Files on macOS through NSFileManager: the home folder, listings that skip hidden files (a leading
// dot or the hidden flag), content modification dates and the user's Trash.

#include "platform/Files.h"

namespace nmt::platform::macos {

class MacFiles final : public FilesPort {
public:
    QString homeDirectory() override;
    bool isExecutableFile(const QString& path) override;
    std::optional<std::vector<DirectoryEntry>> listDirectory(
        const QString& path, const QStringList& namePrefixes) override;
    std::optional<QDateTime> modificationDate(const QString& path) override;
    bool trashItem(const QString& path) override;
};

}  // namespace nmt::platform::macos
