#include "platform/linux/LinuxFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace nmt::platform {

QString LinuxFiles::homeDirectory() {
    return QDir::homePath();
}

bool LinuxFiles::isExecutableFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(name.constData(), X_OK) == 0;
}

std::optional<std::vector<DirectoryEntry>> LinuxFiles::listDirectory(const QString& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(QFile::encodeName(path).toStdString(), error);
    if (error) {
        return std::nullopt;
    }
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    std::vector<DirectoryEntry> entries;
    // Names come from the directory itself; nothing is looked up per entry.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (!name.startsWith(QLatin1Char('.'))) {
            entries.push_back({name, folder + name});
        }
    }
    if (error) {
        return std::nullopt;
    }
    return entries;
}

std::optional<QDateTime> LinuxFiles::modificationDate(const QString& path) {
    const QDateTime date = QFileInfo(path).lastModified();
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date.toUTC();
}

bool LinuxFiles::trashItem(const QString& path) {
    // Without the data folder Qt cannot make the home Trash and moves the file under the current
    // folder instead, reporting success with a relative path.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        return false;
    }
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash)) {
        return false;
    }
    if (QDir::isAbsolutePath(inTrash)) {
        return true;
    }
    QFile::rename(inTrash, path);  // it went astray: put it back
    return false;
}

}  // namespace nmt::platform
