#include "platform/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace nmt::platform {
namespace {

// The modification time's member has another name on each system (st_mtim in POSIX.1-2008 and
// glibc, st_mtimespec in Darwin's libc); whichever the system's struct stat has is taken.
template <class Stat>
std::int64_t modifiedNs(const Stat& info) {
    if constexpr (requires { info.st_mtim; }) {
        return std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    } else {
        return std::int64_t(info.st_mtimespec.tv_sec) * 1'000'000'000 + info.st_mtimespec.tv_nsec;
    }
}

}  // namespace

std::optional<FileStamp> fileStamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return FileStamp{{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)},
                     std::int64_t(info.st_size),
                     modifiedNs(info)};
}

}  // namespace nmt::platform
