#include "platform/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace nmt::platform {

std::optional<FileIdentity> fileIdentity(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

}  // namespace nmt::platform
