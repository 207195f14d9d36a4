#include "platform/linux/XdgAutostart.h"

#include "platform/linux/NativePath.h"
#include "platform/linux/WriteAll.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nmt::platform {
namespace {

const QString entryName = QStringLiteral("norvane-mac-toolkit.desktop");
// An entry is a few hundred bytes; a larger file is read only this far.
constexpr qsizetype longestEntry = 64 * 1024;

// A relative XDG_CONFIG_HOME is to be ignored, as the XDG base directories say.
QString autostartFolder() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    return (QDir::isAbsolutePath(configHome) ? configHome : QDir::homePath() + "/.config") +
           QStringLiteral("/autostart");
}

// Hidden=true or X-GNOME-Autostart-enabled=false in the [Desktop Entry] group: the desktop's
// own settings switched the entry off.
bool switchedOff(const QByteArray& entry) {
    bool inMainGroup = false;
    for (const QByteArray& rawLine : entry.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0) {
            continue;
        }
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            return true;
        }
    }
    return false;
}

}  // namespace

XdgAutostart::XdgAutostart(QString program, std::function<void(const QString&)> note)
    : program_(std::move(program)), note_(std::move(note)) {}

QString XdgAutostart::entryPath() {
    return autostartFolder() + QLatin1Char('/') + entryName;
}

QString XdgAutostart::execValue(const QString& program) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quoted =
        std::any_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); });
    QString argument;
    if (quoted) {
        argument = QLatin1Char('"');
        for (const QChar c : program) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                argument += QLatin1Char('\\');
            }
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = program;
    }
    // A literal percent sign is doubled (a single one starts a field code); then the escapes of
    // every string value, which a reader undoes before the quoting: a backslash is doubled.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument;
}

QByteArray XdgAutostart::entryFor(const QString& program) {
    if (program.isEmpty() || program.contains('\n') || program.contains('\r') ||
        !isUtf8Path(program)) {
        return {};
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Norvane Mac Toolkit\n"
           "Comment=Track remote-desktop sessions and diagnose the network path to them\n"
           "Exec=" +
           execValue(program).toUtf8() +
           "\n"
           "Icon=norvane-mac-toolkit\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostart::isEnabled() {
    // Read, never written, through a link: a link the user made there starts what it names.
    const int fd =
        ::open(encodedPath(entryPath()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    QByteArray entry;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        entry.resize(longestEntry);
        qsizetype size = 0;
        while (size < longestEntry) {
            const ssize_t n = ::read(fd, entry.data() + size, longestEntry - size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            size += n;
        }
        entry.truncate(size);
    }
    ::close(fd);
    return S_ISREG(info.st_mode) && !switchedOff(entry);
}

bool XdgAutostart::setEnabled(bool enabled) {
    return enabled ? write() : remove();
}

bool XdgAutostart::write() {
    const QByteArray content = entryFor(program_);
    if (content.isEmpty()) {
        say(QStringLiteral("Start at Login: the program's path %1 cannot be written in an "
                           "autostart entry")
                .arg(program_));
        return false;
    }
    const QString folder = autostartFolder();
    if (!QDir().mkpath(folder)) {
        say(QStringLiteral("Start at Login: cannot create %1").arg(folder));
        return false;
    }
    const QByteArray entry = encodedPath(entryPath());
    struct stat info {};
    if (::lstat(entry.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        say(QStringLiteral("Start at Login: %1 is a link or not a plain file; left as it is")
                .arg(entryPath()));
        return false;
    }
    // Written whole under a name of its own, then renamed over whatever is at the entry's place:
    // a rename replaces a link there rather than writing through it.
    QByteArray temporary = encodedPath(folder) + "/." + entryName.toUtf8() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        say(QStringLiteral("Start at Login: cannot write in %1").arg(folder));
        return false;
    }
    const bool written = writeAll(fd, content) && ::fchmod(fd, 0644) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), entry.constData()) != 0) {
        ::unlink(temporary.constData());
        say(QStringLiteral("Start at Login: cannot write %1").arg(entryPath()));
        return false;
    }
    return true;
}

bool XdgAutostart::remove() {
    const QByteArray entry = encodedPath(entryPath());
    struct stat info {};
    if (::lstat(entry.constData(), &info) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISREG(info.st_mode)) {
        say(QStringLiteral("Start at Login: %1 is a link or not a plain file; left as it is")
                .arg(entryPath()));
        return false;
    }
    if (::unlink(entry.constData()) != 0 && errno != ENOENT) {
        say(QStringLiteral("Start at Login: cannot remove %1").arg(entryPath()));
        return false;
    }
    return true;
}

void XdgAutostart::say(const QString& text) const {
    if (note_) {
        note_(text);
    }
}

}  // namespace nmt::platform
