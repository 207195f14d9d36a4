#include "platform/linux/LinuxFiles.h"

#include "platform/linux/NativePath.h"
#include "platform/linux/WriteAll.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

// A folder of the Trash, made private when it is new; true when it is a folder we can write in.
bool ensureFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(path.constData(), W_OK | X_OK) == 0;
}

// "name.html" as the n-th candidate in the Trash: "name.html", "name.2.html", "name.3.html", ...
QByteArray candidateName(const QByteArray& name, int n) {
    if (n == 1) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray number = '.' + QByteArray::number(n);
    return dot > 0 ? name.left(dot) + number + name.mid(dot) : name + number;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// From the kind the directory records; asked of the entry itself (never through a link) where the
// file system records none.
bool isFolder(int directory, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type == DT_DIR;
    }
    struct stat info {};
    return ::fstatat(directory, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
}

}  // namespace

QString LinuxFiles::homeDirectory() {
    return QDir::homePath();
}

QString LinuxFiles::desktopDirectory() {
    // A value that is not a whole path (an empty or commented one) names no folder.
    const QString named = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QDir::isAbsolutePath(named) ? named : homeDirectory() + QStringLiteral("/Desktop");
}

bool LinuxFiles::isExecutableFile(const QString& path) {
    const QByteArray name = encodedPath(path);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(name.constData(), X_OK) == 0;
}

std::optional<std::vector<DirectoryEntry>> LinuxFiles::listDirectory(
    const QString& path, const QStringList& namePrefixes) {
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(encodedPath(path).constData()));
    if (!dir) {
        return std::nullopt;
    }
    std::vector<QByteArray> prefixes;
    for (const QString& prefix : namePrefixes) {
        prefixes.push_back(encodedPath(prefix));
    }
    auto wanted = [&prefixes](const char* name) {
        return prefixes.empty() ||
               std::any_of(prefixes.begin(), prefixes.end(), [name](const QByteArray& prefix) {
                   return std::strncmp(name, prefix.constData(), std::size_t(prefix.size())) == 0;
               });
    };
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    std::vector<DirectoryEntry> entries;
    // Names come from the directory itself, and only those that may be wanted are looked at
    // further: a Desktop can hold thousands of files and a few reports. A name that is not
    // UTF-8 keeps its bytes, so that the entry's path still names the file.
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' || !wanted(name) || isFolder(::dirfd(dir.get()), *entry)) {
            continue;
        }
        const QString decoded = decodedPath(QByteArrayView(name));
        entries.push_back({decoded, folder + decoded});
    }
    if (errno != 0) {
        return std::nullopt;
    }
    return entries;
}

std::optional<QDateTime> LinuxFiles::modificationDate(const QString& path) {
    struct stat info {};
    if (::stat(encodedPath(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(
        qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000, Qt::UTC);
}

// The freedesktop.org Trash of the home folder, written here rather than left to Qt: where the
// home Trash cannot be made, Qt falls back to folders under the current one. Here the file either
// lands in the home Trash with its information file, or stays where it is and nothing is left
// behind.
bool LinuxFiles::trashItem(const QString& path) {
    if (!QDir::isAbsolutePath(path)) {
        return false;
    }
    const QByteArray source = encodedPath(QDir::cleanPath(path));
    struct stat item {};
    // A folder is nobody's report: it stays where it is.
    if (::lstat(source.constData(), &item) != 0 || S_ISDIR(item.st_mode)) {
        return false;
    }
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        return false;
    }
    const QByteArray trash = encodedPath(dataHome) + "/Trash";
    const QByteArray files = trash + "/files/";
    const QByteArray info = trash + "/info/";
    if (!ensureFolder(trash) || !ensureFolder(files) || !ensureFolder(info)) {
        return false;
    }
    // A move, never a copy: a report on another file system than the Trash stays where it is.
    struct stat trashFolder {};
    if (::stat(files.constData(), &trashFolder) != 0 || trashFolder.st_dev != item.st_dev) {
        return false;
    }

    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    const QByteArray record =
        "[Trash Info]\nPath=" + source.toPercentEncoding("/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss").toUtf8() +
        "\n";
    for (int n = 1; n <= 10000; ++n) {
        const QByteArray candidate = candidateName(name, n);
        // The information file is made first and exclusively: it reserves the name.
        const QByteArray infoPath = info + candidate + ".trashinfo";
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const QByteArray target = files + candidate;
        struct stat taken {};
        if (::lstat(target.constData(), &taken) == 0 || errno != ENOENT) {
            ::close(fd);  // taken in files/ without a record of its own
            ::unlink(infoPath.constData());
            continue;
        }
        const bool written = writeAll(fd, record);
        ::close(fd);
        if (written && ::rename(source.constData(), target.constData()) == 0) {
            return true;
        }
        ::unlink(infoPath.constData());
        return false;
    }
    return false;
}

}  // namespace nmt::platform
