// "Start at Login" on Linux: the autostart entry in a temporary home, written, read back and
// removed; a link at its place is never written through.

#include "platform/linux/XdgAutostart.h"
#include "support/SpawnedProcess.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

using testing::TempHome;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class XdgAutostartTest : public ::testing::Test {
protected:
    QString entry() const { return home.filePath(".config/autostart/norvane-mac-toolkit.desktop"); }

    TempHome home;
    QStringList notes;
    XdgAutostart autostart{QStringLiteral("/usr/bin/norvane-mac-toolkit"),
                           [this](const QString& line) { notes << line; }};
};

TEST_F(XdgAutostartTest, WritesAndRemovesTheEntry) {
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_EQ(XdgAutostart::entryPath(), entry());

    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_TRUE(autostart.isEnabled());
    const QByteArray written = contents(entry());
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\n")) << written.constData();
    EXPECT_TRUE(written.contains("\nExec=/usr/bin/norvane-mac-toolkit\n")) << written.constData();
    EXPECT_TRUE(QFileInfo(entry()).permissions().testFlag(QFile::ReadOther));
    // Nothing else is left in the folder (the temporary name is gone).
    EXPECT_EQ(QDir(QFileInfo(entry()).path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"norvane-mac-toolkit.desktop"});

    ASSERT_TRUE(autostart.setEnabled(false));
    EXPECT_FALSE(QFileInfo::exists(entry()));
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_TRUE(autostart.setEnabled(false));  // already off
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
}

TEST_F(XdgAutostartTest, TheEntryIsValidForAnyProgramPath) {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty()) {
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    }
    for (const QString& program :
         {QStringLiteral("/usr/bin/norvane-mac-toolkit"),
          QStringLiteral("/home/ada/My Apps/100% \"$HOME\" `x` \\ (1)/nmt")}) {
        const QString file = home.write("entry.desktop", XdgAutostart::entryFor(program));
        nmt::testing::SpawnedProcess validate;
        ASSERT_TRUE(validate.start({QFile::encodeName(validator), QFile::encodeName(file)}));
        EXPECT_EQ(validate.wait(), 0) << program.toStdString();
    }
}

TEST(XdgAutostart, ExecValueQuotesAndEscapesAsDesktopEntriesAsk) {
    struct Case {
        QString program;
        QString exec;
    };
    const Case cases[] = {
        {"/usr/bin/norvane-mac-toolkit", "/usr/bin/norvane-mac-toolkit"},
        {"/opt/My Apps/nmt", "\"/opt/My Apps/nmt\""},
        // Inside quotes ", `, $ and \ take a backslash; then every backslash is doubled.
        {"/opt/a$b/nmt", "\"/opt/a\\\\$b/nmt\""},
        {"/opt/\"q\"/nmt", "\"/opt/\\\\\"q\\\\\"/nmt\""},
        {"/opt/back\\slash/nmt", "\"/opt/back\\\\\\\\slash/nmt\""},
        {"/opt/100%/nmt", "/opt/100%%/nmt"},
        {"/opt/50% off/nmt", "\"/opt/50%% off/nmt\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XdgAutostart::execValue(c.program), c.exec) << c.program.toStdString();
    }
    // A line break cannot be carried by an entry at all.
    EXPECT_TRUE(XdgAutostart::entryFor("/opt/two\nlines/nmt").isEmpty());
    EXPECT_TRUE(XdgAutostart::entryFor("").isEmpty());
}

TEST_F(XdgAutostartTest, FollowsTheConfigurationFolder) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    EXPECT_EQ(XdgAutostart::entryPath(),
              home.filePath("config/autostart/norvane-mac-toolkit.desktop"));
    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_TRUE(QFileInfo::exists(XdgAutostart::entryPath()));
    EXPECT_FALSE(QFileInfo::exists(entry()));

    // A relative one is no configuration folder.
    qputenv("XDG_CONFIG_HOME", "config");
    EXPECT_EQ(XdgAutostart::entryPath(), entry());
}

TEST_F(XdgAutostartTest, SwitchedOffByTheDesktopIsOffUntilTurnedOn) {
    struct Case {
        const char* name;
        QByteArray entry;
        bool enabled;
    };
    const Case cases[] = {
        {"plain", "[Desktop Entry]\nType=Application\nExec=x\n", true},
        {"hidden", "[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"GNOME's switch", "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled = false\n", false},
        {"another group's key", "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},
    };
    for (const Case& c : cases) {
        home.write(".config/autostart/norvane-mac-toolkit.desktop", c.entry);
        EXPECT_EQ(autostart.isEnabled(), c.enabled) << c.name;
    }
    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_FALSE(contents(entry()).contains("Hidden"));
}

TEST_F(XdgAutostartTest, ALinkAtTheEntrysPlaceIsNeverWrittenThrough) {
    QDir().mkpath(home.filePath(".config/autostart"));
    const QString target = home.write("mine.desktop", "[Desktop Entry]\nExec=mine\n");
    ASSERT_TRUE(QFile::link(target, entry()));

    EXPECT_TRUE(autostart.isEnabled());  // the session starts what the link names
    EXPECT_FALSE(autostart.setEnabled(true));
    EXPECT_FALSE(autostart.setEnabled(false));
    EXPECT_EQ(contents(target), "[Desktop Entry]\nExec=mine\n");
    EXPECT_EQ(QFileInfo(entry()).symLinkTarget(), target);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].contains("is a link or not a plain file")) << notes[0].toStdString();

    // A link to nowhere: nothing is created where it points.
    QFile::remove(entry());
    ASSERT_TRUE(QFile::link(home.filePath("nowhere.desktop"), entry()));
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_FALSE(autostart.setEnabled(true));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("nowhere.desktop")));

    // Nor is a folder there replaced.
    QFile::remove(entry());
    QDir().mkpath(entry());
    EXPECT_FALSE(autostart.setEnabled(true));
    EXPECT_FALSE(autostart.setEnabled(false));
    EXPECT_TRUE(QFileInfo(entry()).isDir());
}

}  // namespace
}  // namespace nmt::platform
