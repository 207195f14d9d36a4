#pragma once

// A temporary home folder: HOME points at it for the test's lifetime, and the XDG_*_HOME
// variables are unset so that the data, configuration and cache folders are the ones under it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace nmt::testing {

class TempHome {
public:
    TempHome() {
        for (const char* name : variables) {
            old_.push_back(saved(name));
            qunsetenv(name);
        }
        qputenv("HOME", QFile::encodeName(path()));
    }
    ~TempHome() {
        for (std::size_t i = 0; i < std::size(variables); ++i) {
            restore(variables[i], old_[i]);
        }
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& relative) const { return dir_.filePath(relative); }
    // The process ids a fixture wrote to `relative`, one a line.
    std::vector<pid_t> pidsWritten(const QString& relative = QStringLiteral("pids")) const {
        QFile file(filePath(relative));
        file.open(QIODevice::ReadOnly);
        std::vector<pid_t> pids;
        for (const auto& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                pids.push_back(line.toInt());
            }
        }
        return pids;
    }

    // Writes a file, making its folders; returns its path.
    QString write(const QString& relative, const QByteArray& content = {},
                  QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) const {
        const QString file = filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        f.close();
        f.setPermissions(permissions);
        return file;
    }

private:
    static std::optional<QByteArray> saved(const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }

    static constexpr const char* variables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                "XDG_CACHE_HOME"};
    QTemporaryDir dir_;
    std::vector<std::optional<QByteArray>> old_;
};

// Sets a file's modification time to whole seconds since the epoch.
inline void setModificationTime(const QString& path, qint64 seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

}  // namespace nmt::testing
