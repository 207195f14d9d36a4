#include "platform/PrivateFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor unless it was handed on.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int release() { return std::exchange(fd, -1); }
};

PrivateFile refused(QString problem) {
    return {nullptr, std::move(problem)};
}

}  // namespace

PrivateFile openPrivateFile(const QString& path, PrivateFileMode mode, FolderAccess folderAccess) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray fileName = QFile::encodeName(info.fileName());

    struct stat seen {};
    if (::lstat(folderName.constData(), &seen) != 0) {
        if (errno != ENOENT) {
            return refused(QStringLiteral("cannot look at %1: %2").arg(folder, systemError(errno)));
        }
        // Its parents are ordinary folders; the folder itself is the user's alone.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST) {
            return refused(QStringLiteral("cannot make %1: %2").arg(folder, systemError(errno)));
        }
    }
    // Opened without following a link, and looked at through what was opened: a folder swapped
    // for a link after the look above is refused all the same.
    Descriptor directory{
        ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (directory.fd < 0) {
        const int error = errno;
        if (error == ELOOP || (error == ENOTDIR && ::lstat(folderName.constData(), &seen) == 0 &&
                               S_ISLNK(seen.st_mode))) {
            return refused(QStringLiteral("%1 is a symbolic link").arg(folder));
        }
        return refused(QStringLiteral("cannot open %1: %2").arg(folder, systemError(error)));
    }
    if (::fstat(directory.fd, &seen) != 0 || seen.st_uid != ::geteuid()) {
        return refused(QStringLiteral("%1 belongs to another user").arg(folder));
    }
    if (folderAccess == FolderAccess::makePrivate) {
        ::fchmod(directory.fd, 0700);
    }

    // Non-blocking, so that a FIFO planted under the name cannot hold the writer.
    Descriptor file{::openat(directory.fd, fileName.constData(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                             0600)};
    if (file.fd < 0) {
        const int error = errno;
        if (error == ELOOP) {
            return refused(QStringLiteral("%1 is a symbolic link").arg(path));
        }
        return refused(QStringLiteral("cannot open %1: %2").arg(path, systemError(error)));
    }
    if (::fstat(file.fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        return refused(QStringLiteral("%1 is not a regular file").arg(path));
    }
    if (seen.st_uid != ::geteuid()) {
        return refused(QStringLiteral("%1 belongs to another user").arg(path));
    }
    if (seen.st_nlink > 1) {
        return refused(QStringLiteral("%1 has other names (a hard link)").arg(path));
    }
    if ((mode == PrivateFileMode::startEmpty && ::ftruncate(file.fd, 0) != 0) ||
        ::fchmod(file.fd, 0600) != 0) {
        return refused(QStringLiteral("cannot write %1: %2").arg(path, systemError(errno)));
    }
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    }

    auto opened = std::make_unique<QFile>();
    if (!opened->open(file.fd, QIODevice::Append | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        return refused(QStringLiteral("cannot write %1: %2").arg(path, opened->errorString()));
    }
    file.release();
    return {std::move(opened), {}};
}

}  // namespace nmt::platform
