// The RDP clients the X11 edition tracks: which processes, which of their windows, and the
// executables a user adds.

#include "platform/linux/RdpClients.h"
#include "platform/linux/x11/WindowFacts.h"
#include "session/TitleExclusion.h"

#include <gtest/gtest.h>

namespace nmt::platform {
namespace {

using x11::WindowKind;
using x11::X11Window;

TEST(RdpClients, FreeRdpTwoAndThreeAndRemmina) {
    const RemoteClient client = linuxRdpClients();
    const QStringList expected{"xfreerdp", "xfreerdp3", "sdl-freerdp", "sdl-freerdp3", "remmina"};
    EXPECT_EQ(std::get<Executables>(client.lookup).names, expected);
    // The scripts look for the same processes' connections.
    EXPECT_EQ(client.scriptProcessNames, expected);
    EXPECT_EQ(lookupText(client), "xfreerdp,xfreerdp3,sdl-freerdp,sdl-freerdp3,remmina");
    EXPECT_FALSE(client.detectionHelp.isEmpty());

    const RemoteClient more = linuxRdpClients({"wlfreerdp", "xfreerdp"});
    EXPECT_EQ(std::get<Executables>(more.lookup).names, expected + QStringList{"wlfreerdp"});
    EXPECT_EQ(more.scriptProcessNames, expected + QStringList{"wlfreerdp"});
}

TEST(RdpClients, ExtraExecutablesFromTheSetting) {
    struct Case {
        const char* value;
        QStringList names;
        QStringList rejected;
    };
    const Case cases[] = {
        {"", {}, {}},
        {" wlfreerdp , rdesktop,,", {"wlfreerdp", "rdesktop"}, {}},
        {"rdesktop,rdesktop", {"rdesktop"}, {}},
        {"/usr/bin/rdesktop,..,.,my client", {"my client"}, {"/usr/bin/rdesktop", "..", "."}},
        {"bell\x07", {}, {"bell\x07"}},
    };
    for (const auto& c : cases) {
        const ExtraClients parsed = parseExtraClients(QString::fromUtf8(c.value));
        EXPECT_EQ(parsed.names, c.names) << c.value;
        EXPECT_EQ(parsed.rejected, c.rejected) << c.value;
    }
    // A name longer than a file name can be, and everything past the sixteenth name.
    EXPECT_EQ(parseExtraClients(QString(256, 'x')).rejected.size(), 1);
    QStringList many;
    for (int i = 0; i < 20; ++i) {
        many.append(QStringLiteral("client%1").arg(i));
    }
    const ExtraClients bounded = parseExtraClients(many.join(','));
    EXPECT_EQ(bounded.names, many.mid(0, 16));
    EXPECT_EQ(bounded.rejected, many.mid(16));
}

X11Window recorded(const char* title, WindowKind kind, double width, double height) {
    X11Window w;
    w.pid = 22809;
    w.title = QString::fromUtf8(title);
    w.kind = kind;
    w.width = width;
    w.height = height;
    return w;
}

// Remmina 1.4.29's windows as the window manager listed them (Debian 12, openbox): its main
// window, its preferences, the about box and the profile editor (dialogs), and two connection
// windows, each titled with the connection's name. Only the connections are sessions.
TEST(RdpClients, RemminasSessionWindowsAndNothingElse) {
    const X11Window windows[] = {
        recorded("Remmina Remote Desktop Client", WindowKind::normal, 610, 456),
        recorded("Remmina Preferences", WindowKind::normal, 810, 656),
        recorded("About Remmina", WindowKind::dialog, 424, 357),
        recorded("Remote Connection Profile", WindowKind::dialog, 815, 600),
        recorded("127.0.0.1:3390", WindowKind::normal, 640, 480),
        recorded("Office PC", WindowKind::normal, 1920, 1080),
    };
    const RemoteClient client = linuxRdpClients();
    QStringList sessions;
    for (const auto& window : windows) {
        if (x11::isSessionCandidate(window) && !isExcludedTitle(*window.title, client)) {
            sessions.append(*window.title);
        }
    }
    EXPECT_EQ(sessions, (QStringList{"127.0.0.1:3390", "Office PC"}));

    // A prompt kept above a session window is not one either, whatever it is called.
    X11Window prompt = recorded("Office PC", WindowKind::normal, 400, 300);
    prompt.transientFor = 0x400265;
    EXPECT_FALSE(x11::isSessionCandidate(prompt));
    // The remote system's input-method windows, as with any RDP client.
    EXPECT_TRUE(isExcludedTitle("MSCTFIME UI", client));
}

}  // namespace
}  // namespace nmt::platform
