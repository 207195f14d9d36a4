// Where the reports go: the Desktop folder the desktop names in user-dirs.dirs. The application
// (which lists the reports) and the scripts (which write them) must agree on every file.

#include "platform/linux/LinuxFiles.h"
#include "support/SpawnedProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

using testing::TempHome;

// The folder the diagnostic scripts write their reports to, with this process's environment,
// from the home folder (where the application runs them).
QString scriptsDesktop(const QString& home) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return "(no pipe)";
    }
    nmt::testing::SpawnedProcess zsh;
    const QByteArray program =
        "cd \"$1\" && emulate -R zsh && source \"$2\" && nv_desktop_dir && "
        "print -r -- \"[$REPLY]\"";
    const bool started = zsh.start({"zsh", "-c", program, "zsh", QFile::encodeName(home),
                                    NMT_SOURCE_DIR "/resources/scripts/norvane-common.zsh"},
                                   -1, {}, out[1]);
    close(out[1]);
    const QByteArray line = started ? nmt::testing::readLine(out[0]) : QByteArray();
    close(out[0]);
    const int status = zsh.wait();
    if (status != 0 || !line.startsWith('[') || !line.endsWith(']')) {
        return "(failed: " + QString::number(status) + " " + QString::fromUtf8(line) + ")";
    }
    return QFile::decodeName(line.mid(1, line.size() - 2));
}

TEST(DesktopFolder, TheApplicationAndTheScriptsReadUserDirsAlike) {
    struct Case {
        const char* name;
        QByteArray userDirs;  // null: no file
        QString expected;     // "~" stands for the home folder
    };
    const Case cases[] = {
        {"no file", QByteArray(), "~/Desktop"},
        {"the usual form", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
         "~/Bureau"},
        {"a whole path, trailing slash", "XDG_DESKTOP_DIR=\"/srv/desk/\"\n", "/srv/desk"},
        {"the home folder itself", "XDG_DESKTOP_DIR=\"$HOME\"\n", "~"},
        {"the last line wins", "XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "~/b"},
        {"written by another system", "XDG_DESKTOP_DIR=\"$HOME/Win\"\r\n", "~/Win"},
        {"commented out", "# XDG_DESKTOP_DIR=\"$HOME/x\"\n", "~/Desktop"},
        {"indented", "  XDG_DESKTOP_DIR=\"$HOME/x\"\n", "~/Desktop"},
        {"empty", "XDG_DESKTOP_DIR=\"\"\n", "~/Desktop"},
        {"relative", "XDG_DESKTOP_DIR=desk\n", "~/Desktop"},
        {"a comment after the value", "XDG_DESKTOP_DIR=\"$HOME/a\" # mine\n", "~/Desktop"},
        // Shell text is a name, never run.
        {"a command", "XDG_DESKTOP_DIR=\"$(touch ran)\"\n", "~/Desktop"},
        {"a command in a path", "XDG_DESKTOP_DIR=\"/tmp/x$(touch ran)`touch ran`\"\n",
         "/tmp/x$(touch ran)`touch ran`"},
        {"another variable", "XDG_DESKTOP_DIR=\"$USER/desk\"\n", "~/Desktop"},
    };
    for (const Case& c : cases) {
        const TempHome home;
        if (!c.userDirs.isNull()) {
            home.write(".config/user-dirs.dirs", c.userDirs);
        }
        const QString expected = QString(c.expected).replace('~', home.path());
        LinuxFiles files;
        EXPECT_EQ(files.desktopDirectory(), expected) << c.name;
        EXPECT_EQ(scriptsDesktop(home.path()), expected) << c.name;
        EXPECT_FALSE(QFile::exists(home.filePath("ran"))) << c.name;
    }
}

TEST(DesktopFolder, UserDirsComeFromTheConfigurationFolder) {
    const TempHome home;
    home.write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/not-this\"\n");
    home.write("elsewhere/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/this\"\n");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("elsewhere")));
    LinuxFiles files;
    EXPECT_EQ(files.desktopDirectory(), home.filePath("this"));
    EXPECT_EQ(scriptsDesktop(home.path()), home.filePath("this"));
}

}  // namespace
}  // namespace nmt::platform
