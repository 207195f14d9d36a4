// The X11 adapters against a real X server (Xvfb) and window manager (openbox), with windows this
// test makes itself on behalf of a stand-in client process.

#include "platform/TitleCap.h"
#include "platform/linux/x11/X11Desktop.h"
#include "platform/linux/x11/X11Display.h"
#include "session/DetectSessions.h"
#include "support/ManualDispatcher.h"
#include "support/SpawnedProcess.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <chrono>
#include <functional>

namespace nmt::platform::x11 {
namespace {

using nmt::testing::ManualDispatcher;
using nmt::testing::SpawnedProcess;
using Source = SessionInfo::Source;

// Named after this process: tests running side by side must not see each other's clients.
const QString clientProgram = QStringLiteral("nmt-x11-test-client-%1").arg(getpid());

// Polls until `done` holds; only a hang fails (30 s).
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

class X11DesktopOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "openbox"}) {
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                GTEST_SKIP() << program << " is not installed";
            }
        }
        ASSERT_TRUE(dir.isValid());
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const QByteArray fd = QByteArray::number(fds[1]);
        const bool started = server.start(
            {"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, fds[1]);
        close(fds[1]);
        const QByteArray number = started ? nmt::testing::readLine(fds[0]) : QByteArray();
        close(fds[0]);
        ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
        display = ":" + number;
        ASSERT_TRUE(wm.start({"openbox", "--sm-disable"}, -1,
                             {"DISPLAY=" + display, "HOME=" + dir.path().toLocal8Bit()}));

        // The stand-in client: a copy of sleep under the client's name.
        const QString exe = dir.filePath(clientProgram);
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("sleep"), exe));
        ASSERT_TRUE(client.start({exe.toLocal8Bit(), "600"}));

        c = xcb_connect(display.constData(), &screenNumber);
        ASSERT_FALSE(xcb_connection_has_error(c));
        ASSERT_TRUE(xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr));
        screen = ewmh.screens[screenNumber];

        auto x11 = X11Display::open(display);
        ASSERT_TRUE(x11);
        auto* raw = x11.get();
        displayPort = raw;
        ASSERT_TRUE(windowManagerAnswers()) << "the window manager did not come up";
        desktop = std::make_unique<X11Desktop>(
            std::move(x11), X11Desktop::Options{{clientProgram},
                                                [this] { return trusted; },
                                                [] { return QStringLiteral("advice"); },
                                                [this] { return ++grants, true; }});
    }

    void TearDown() override {
        desktop.reset();
        if (c) {
            xcb_ewmh_connection_wipe(&ewmh);
            xcb_disconnect(c);
        }
    }

    struct WindowRequest {
        std::optional<QByteArray> netName = {};  // UTF-8
        std::optional<QByteArray> wmName = {};   // Latin-1
        std::uint16_t width = 1024;
        std::uint16_t height = 768;
        std::optional<std::uint32_t> pid = {};  // default: the client's
        xcb_atom_t type = XCB_NONE;
        xcb_window_t transientFor = XCB_NONE;
    };

    xcb_window_t makeWindow(const WindowRequest& request) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, request.width,
                          request.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                          nullptr);
        xcb_ewmh_set_wm_pid(&ewmh, w, request.pid.value_or(std::uint32_t(client.pid())));
        if (request.netName) {
            xcb_ewmh_set_wm_name(&ewmh, w, request.netName->size(), request.netName->constData());
        }
        if (request.wmName) {
            xcb_icccm_set_wm_name(c, w, XCB_ATOM_STRING, 8, request.wmName->size(),
                                  request.wmName->constData());
        }
        if (request.type != XCB_NONE) {
            xcb_atom_t type = request.type;
            xcb_ewmh_set_wm_window_type(&ewmh, w, 1, &type);
        }
        if (request.transientFor != XCB_NONE) {
            xcb_icccm_set_wm_transient_for(c, w, request.transientFor);
        }
        xcb_map_window(c, w);
        xcb_flush(c);
        return w;
    }

    // A window manager that has just started can drop a map request that came in while it was
    // still setting up: a probe window is mapped again until it is managed, then destroyed.
    bool windowManagerAnswers() {
        const xcb_window_t probe = makeWindow({.netName = "probe", .pid = 1});
        bool managed = false;
        for (int attempt = 0; attempt < 30 && !managed; ++attempt) {
            for (int poll = 0; poll < 50 && !managed; ++poll) {
                managed = listed(probe).has_value();
                QThread::msleep(20);
            }
            if (!managed) {
                xcb_unmap_window(c, probe);
                xcb_map_window(c, probe);
                xcb_flush(c);
            }
        }
        xcb_destroy_window(c, probe);
        xcb_flush(c);
        return managed && eventually([&] { return !listed(probe); });
    }

    std::optional<X11Window> listed(xcb_window_t id) {
        for (const auto& window : displayPort->clientWindows(X11Display::Order::mapping)
                                      .value_or(std::vector<X11Window>{})) {
            if (window.id == id) {
                return window;
            }
        }
        return std::nullopt;
    }

    xcb_window_t activeWindow() {
        xcb_window_t active = XCB_NONE;
        xcb_ewmh_get_active_window_reply(&ewmh, xcb_ewmh_get_active_window(&ewmh, screenNumber),
                                         &active, nullptr);
        return active;
    }

    void minimise(xcb_window_t w) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atom("WM_CHANGE_STATE");
        event.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
        free(reply);
        return a;
    }

    QTemporaryDir dir;
    SpawnedProcess server, wm, client;
    QByteArray display;
    xcb_connection_t* c = nullptr;
    int screenNumber = 0;
    xcb_ewmh_connection_t ewmh{};
    xcb_screen_t* screen = nullptr;
    X11Display* displayPort = nullptr;
    std::unique_ptr<X11Desktop> desktop;
    bool trusted = true;
    int grants = 0;
};

TEST_F(X11DesktopOnXvfb, WindowsAsTheDetectionSeesThem) {
    RemoteClient remote;
    remote.lookup = Executables{{clientProgram}};
    remote.displayName = clientProgram;
    ManualDispatcher clock;
    const DetectionPorts ports{*desktop, *desktop, *desktop, *desktop, clock, remote};

    // Nothing of the client on screen yet.
    EXPECT_EQ(detectSessions(ports, nullptr), DetectorStatus::noActiveSession());

    const auto office = makeWindow({.netName = "Office PC", .wmName = "ignored"});
    const auto cafe = makeWindow({.wmName = "Caf\xe9", .width = 640, .height = 480});
    const auto untitled = makeWindow({.width = 800, .height = 600});
    const auto center =
        makeWindow({.netName = "Connection Center", .type = ewmh._NET_WM_WINDOW_TYPE_DIALOG});
    const auto stranger =
        makeWindow({.netName = "Someone else", .pid = std::uint32_t(client.pid() + 100000)});
    // Kept above a session window, as a client's prompts are: never a session itself.
    const auto prompt = makeWindow({.netName = "Certificate", .transientFor = office});
    for (const auto w : {office, cafe, untitled, center, stranger, prompt}) {
        ASSERT_TRUE(eventually([&] { return listed(w).has_value(); })) << w;
    }
    EXPECT_EQ(listed(prompt)->transientFor, office);

    // The dialog and the prompt are not among the client's windows.
    const auto app = desktop->createApplication(client.pid());
    const auto answer = desktop->copyAttributeValue(app, "AXWindows");
    ASSERT_EQ(answer.error, ax_error::success);
    const auto& elements = std::get<std::vector<AXElement>>(*answer.value);
    ASSERT_EQ(elements.size(), 3u);
    auto title = [&](AXElement e) {
        const auto r = desktop->copyAttributeValue(e, "AXTitle");
        return r.value ? std::get<QString>(*r.value) : QString("<none>");
    };
    EXPECT_EQ(title(elements[0]), "Office PC");
    EXPECT_EQ(title(elements[1]), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(title(elements[2]), "<none>");
    EXPECT_EQ(sizeOf(*desktop->copyAttributeValue(elements[1], "AXSize").value),
              (AXValueBox{axValueTypeSize, 640, 480}));
    EXPECT_EQ(desktop->getPid(elements[0]).pid, client.pid());

    DebugCollector collector;
    EXPECT_EQ(detectSessions(ports, &collector),
              DetectorStatus::sessions({{"Office PC", Source::axNamed},
                                        {QString::fromUtf8("Caf\u00e9"), Source::axNamed},
                                        {std::nullopt, Source::axUnnamed}}));
    EXPECT_EQ(collector.lines.at(2), clientProgram + " pid=" + QString::number(client.pid()));
    EXPECT_EQ(collector.lines.at(3),
              "Client processes: " + clientProgram + " pid=" + QString::number(client.pid()));
    EXPECT_TRUE(collector.lines.contains("AS detect: raw=2 filtered=2"))
        << collector.lines.join("\n").toStdString();

    // Minimised, a titled session still counts, marked so; the window list says it is not on
    // screen.
    minimise(office);
    ASSERT_TRUE(eventually([&] { return listed(office)->hidden; }));
    EXPECT_EQ(detectSessions(ports, nullptr),
              DetectorStatus::sessions({{"Office PC", Source::axNamed, true},
                                        {QString::fromUtf8("Caf\u00e9"), Source::axNamed},
                                        {std::nullopt, Source::axUnnamed}}));

    // The window list: every managed window, front to back, the client's with its pid.
    const auto info = desktop->copyWindowInfo(windowListExcludeDesktopElements, 0);
    ASSERT_TRUE(info && info->asList());
    EXPECT_EQ(info->asList()->size(), 6u);
    int clientEntries = 0;
    for (const auto& entry : *info->asList()) {
        const auto* owner = lookup(*entry.asDict(), window_key::ownerPid);
        clientEntries += owner && owner->asInteger() == client.pid();
    }
    EXPECT_EQ(clientEntries, 5);
}

// A title of megabytes is read only as far as it is kept: cut where it enters, with "…", under
// either property.
TEST_F(X11DesktopOnXvfb, EndlessTitlesAreCutWhereTheyEnter) {
    const QByteArray endless(2'000'000, 'x');
    const auto utf8 = makeWindow({.netName = "Office " + endless});
    const auto latin1 = makeWindow({.wmName = "Lab " + endless});
    ASSERT_TRUE(eventually([&] { return listed(utf8) && listed(latin1); }));
    const QString kept = QString(maxTitleLength - 1, 'x');
    EXPECT_EQ(listed(utf8)->title, "Office " + kept.left(maxTitleLength - 8) + QChar(0x2026));
    EXPECT_EQ(listed(latin1)->title, "Lab " + kept.left(maxTitleLength - 5) + QChar(0x2026));
}

// One process per connection: every instance's windows belong to the one application.
TEST_F(X11DesktopOnXvfb, InstancesAreOneApplication) {
    SpawnedProcess second;
    ASSERT_TRUE(second.start({dir.filePath(clientProgram).toLocal8Bit(), "600"}));
    const auto first = makeWindow({.netName = "Office PC"});
    const auto other = makeWindow({.netName = "Lab PC", .pid = std::uint32_t(second.pid())});
    ASSERT_TRUE(eventually([&] { return listed(first) && listed(other); }));

    const auto pids = desktop->runningApplications(Executables{{clientProgram}});
    ASSERT_EQ(pids.size(), 2u);
    const auto windows = std::get<std::vector<AXElement>>(
        *desktop
             ->copyAttributeValue(desktop->createApplication(pids.front().processIdentifier),
                                  "AXWindows")
             .value);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(desktop->getPid(windows[1]).pid, second.pid());
    EXPECT_EQ(desktop->clientWindowNames(), "Office PC\nLab PC\n");

    // The names come from the list AXWindows read once; asked again, from the window manager.
    const auto third = makeWindow({.netName = "Home PC"});
    ASSERT_TRUE(eventually([&] { return listed(third).has_value(); }));
    EXPECT_EQ(desktop->clientWindowNames(), "Office PC\nLab PC\nHome PC\n");

    // The list the instances were found in serves only the AXWindows that follows them.
    ASSERT_EQ(desktop->runningApplications(Executables{{clientProgram}}).size(), 2u);
    const auto fourth = makeWindow({.netName = "Late PC"});
    ASSERT_TRUE(eventually([&] { return listed(fourth).has_value(); }));
    desktop->copyWindowInfo(windowListExcludeDesktopElements, 0);
    const auto app = desktop->createApplication(pids.front().processIdentifier);
    EXPECT_EQ(std::get<std::vector<AXElement>>(*desktop->copyAttributeValue(app, "AXWindows").value)
                  .size(),
              4u);
}

// The windows' own processes answer first: while one of the client's processes has a window,
// the others are not looked for; with no window of the client, every process is.
TEST_F(X11DesktopOnXvfb, InstancesFromTheirWindowsFirst) {
    SpawnedProcess second;
    ASSERT_TRUE(second.start({dir.filePath(clientProgram).toLocal8Bit(), "600"}));
    const std::vector<RunningApplication> both{
        {std::min(client.pid(), second.pid()), clientProgram},
        {std::max(client.pid(), second.pid()), clientProgram}};
    EXPECT_EQ(desktop->runningApplications(Executables{{clientProgram}}), both);

    const auto stranger = makeWindow({.netName = "Someone else", .pid = std::uint32_t(getpid())});
    ASSERT_TRUE(eventually([&] { return listed(stranger).has_value(); }));
    EXPECT_EQ(desktop->runningApplications(Executables{{clientProgram}}), both);

    const auto lab = makeWindow({.netName = "Lab PC", .pid = std::uint32_t(second.pid())});
    ASSERT_TRUE(eventually([&] { return listed(lab).has_value(); }));
    EXPECT_EQ(desktop->runningApplications(Executables{{clientProgram}}),
              (std::vector<RunningApplication>{{second.pid(), clientProgram}}));
    RemoteClient remote;
    remote.lookup = Executables{{clientProgram}};
    remote.displayName = clientProgram;
    ManualDispatcher clock;
    const DetectionPorts ports{*desktop, *desktop, *desktop, *desktop, clock, remote};
    EXPECT_EQ(detectSessions(ports, nullptr),
              DetectorStatus::sessions({{"Lab PC", Source::axNamed}}));
}

TEST_F(X11DesktopOnXvfb, RaiseActivatesTheWindow) {
    const auto first = makeWindow({.netName = "First"});
    const auto second = makeWindow({.netName = "Second"});
    ASSERT_TRUE(eventually([&] { return listed(first) && listed(second); }));
    ASSERT_TRUE(eventually([&] { return activeWindow() == second; }));

    const auto windows = std::get<std::vector<AXElement>>(
        *desktop->copyAttributeValue(desktop->createApplication(client.pid()), "AXWindows").value);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(desktop->performAction(windows[0], "AXRaise"), ax_error::success);
    EXPECT_TRUE(eventually([&] { return activeWindow() == first; }));
    EXPECT_EQ(desktop->performAction(windows[0], "AXPress"), ax_error::failure);
    EXPECT_EQ(desktop->performAction(desktop->createApplication(client.pid()), "AXRaise"),
              ax_error::invalidUIElement);
}

// A window on another desktop: its desktop is shown, then it is activated (openbox only marks a
// window elsewhere as wanting attention).
TEST_F(X11DesktopOnXvfb, RaiseShowsTheWindowsDesktop) {
    auto desktopOf = [&](xcb_window_t w) {
        std::uint32_t d = 0;
        return xcb_ewmh_get_wm_desktop_reply(&ewmh, xcb_ewmh_get_wm_desktop(&ewmh, w), &d, nullptr)
                   ? std::optional<std::uint32_t>(d)
                   : std::nullopt;
    };
    auto currentDesktop = [&] {
        std::uint32_t d = 0;
        xcb_ewmh_get_current_desktop_reply(&ewmh, xcb_ewmh_get_current_desktop(&ewmh, screenNumber),
                                           &d, nullptr);
        return d;
    };
    const auto here = makeWindow({.netName = "Here"});
    const auto away = makeWindow({.netName = "Away"});
    ASSERT_TRUE(eventually([&] { return listed(here) && listed(away); }));
    xcb_ewmh_request_change_wm_desktop(&ewmh, screenNumber, away, 1,
                                       XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(c);
    ASSERT_TRUE(eventually([&] { return desktopOf(away) == 1u; }));
    ASSERT_EQ(currentDesktop(), 0u);

    const auto windows = std::get<std::vector<AXElement>>(
        *desktop->copyAttributeValue(desktop->createApplication(client.pid()), "AXWindows").value);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(desktop->performAction(windows[1], "AXRaise"), ax_error::success);
    EXPECT_TRUE(eventually([&] { return currentDesktop() == 1u && activeWindow() == away; }))
        << "desktop " << currentDesktop() << ", active " << activeWindow();

    // And back: the window on the first desktop brings that one back.
    EXPECT_EQ(desktop->performAction(windows[0], "AXRaise"), ax_error::success);
    EXPECT_TRUE(eventually([&] { return currentDesktop() == 0u && activeWindow() == here; }));
}

TEST_F(X11DesktopOnXvfb, ApplicationsAndPermissions) {
    EXPECT_EQ(desktop->runningApplications(Executables{{clientProgram}}),
              (std::vector<RunningApplication>{{client.pid(), clientProgram}}));
    EXPECT_TRUE(desktop->activate({client.pid()}, activateAllWindows));
    EXPECT_EQ(desktop->runningApplication(client.pid()), RunningApplication{client.pid()});
    EXPECT_EQ(desktop->ownPid(), std::int32_t(getpid()));

    // Automation is not something this desktop asks about.
    const auto desc = desktop->createDesc(0, "com.apple.systemevents");
    ASSERT_TRUE(desc.desc);
    EXPECT_EQ(desktop->determinePermissionToAutomateTarget(*desc.desc, 0, 0, false), 0);

    EXPECT_TRUE(desktop->isProcessTrusted());
    trusted = false;
    EXPECT_FALSE(desktop->isProcessTrusted());
    desktop->requestAccessibilityGrant();
    EXPECT_EQ(grants, 1);
    // Nothing to start for automation, and nothing settable: the raise restores and focuses.
    EXPECT_TRUE(desktop->isTargetRunning("com.apple.systemevents"));
    EXPECT_EQ(desktop->setAttributeValue(desktop->createApplication(client.pid()), "AXMain", true),
              ax_error::invalidUIElement);

    // A client that went away: no instance, no windows to read.
    const auto app = desktop->createApplication(client.pid());
    client.stop();
    EXPECT_TRUE(desktop->runningApplications(Executables{{clientProgram}}).empty());
    EXPECT_EQ(desktop->copyAttributeValue(app, "AXWindows").error, ax_error::cannotComplete);
    EXPECT_EQ(desktop->clientWindowNames(), std::nullopt);
}

}  // namespace
}  // namespace nmt::platform::x11
