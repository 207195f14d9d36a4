#pragma once

// Files on Linux: the home folder from HOME, listings without a hidden attribute (a leading dot
// hides), and the freedesktop Trash.

#include "platform/Files.h"

namespace nmt::platform {

class LinuxFiles final : public FilesPort {
public:
    QString homeDirectory() override;
    bool isExecutableFile(const QString& path) override;
    std::optional<std::vector<DirectoryEntry>> listDirectory(const QString& path) override;
    std::optional<QDateTime> modificationDate(const QString& path) override;
    bool trashItem(const QString& path) override;
};

}  // namespace nmt::platform
