#include "app/NorvaneMacToolkitApp.h"

#include "platform/ThreadDispatcher.h"
#include "support/Desktops.h"
#include "support/RecordingWorkspace.h"
#include "support/TempHome.h"
#include "support/WaitFor.h"
#include "ui/UiFixture.h"
#include "ui/mainwindow/DiagnosticsSection.h"
#include "ui/mainwindow/HeaderSection.h"
#include "ui/mainwindow/PermissionsPanel.h"
#include "ui/mainwindow/SessionCard.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace nmt::testing {
namespace {

// The application's own composition over the simulated desktop, real threads, fake children and
// files in memory.
class TestPlatform final : public platform::Platform {
public:
    TestPlatform(sim::SimulatedDesktop& desktop, FakeProcesses& processes, FakeFiles& files,
                 platform::StatusItemPort& statusItem)
        : desktop_(desktop), processes_(processes), files_(files), statusItem_(statusItem) {}

    platform::Dispatcher& dispatch() override { return dispatch_; }
    platform::AccessibilityPort& accessibility() override { return desktop_; }
    platform::AppleEventsPort& appleEvents() override { return desktop_; }
    platform::WindowListPort& windowList() override { return desktop_; }
    platform::ApplicationsPort& applications() override { return desktop_; }
    platform::WorkspacePort& workspace() override { return workspace_; }
    platform::ProcessesPort& processes() override { return processes_; }
    platform::FilesPort& files() override { return files_; }
    platform::StatusItemPort& statusItem() override { return statusItem_; }
    platform::LoginItemPort& loginItem() override { return loginItem_; }
    platform::RemoteClient remoteClient() override { return platform::windowsApp(); }
    QString scriptDirectory() override { return scriptFolder; }
    platform::ApplicationVersion applicationVersion() override { return {}; }
    void onTerminationRequest(std::function<void()>) override {}

private:
    struct NoLoginItem final : platform::LoginItemPort {
        bool isEnabled() override { return false; }
        bool setEnabled(bool) override { return false; }
    };

    platform::ThreadDispatcher dispatch_;
    NoLoginItem loginItem_;
    RecordingWorkspace workspace_;
    sim::SimulatedDesktop& desktop_;
    FakeProcesses& processes_;
    FakeFiles& files_;
    platform::StatusItemPort& statusItem_;
};

// The menu-bar item, shown last of the scenes; other threads may ask whether it is up.
class WatchedStatusItem final : public platform::StatusItemPort {
public:
    void setLabel(const platform::StatusLabel& label, const QString& toolTip) override {
        recorded.setLabel(label, toolTip);
    }
    void setMenu(std::vector<platform::status_menu::Entry> entries) override {
        recorded.setMenu(std::move(entries));
    }
    void show() override {
        recorded.show();
        shown = true;
    }
    bool isAvailable() const override { return recorded.isAvailable(); }

    RecordingStatusItem recorded;
    std::atomic<bool> shown{false};
};

// What happened on the desktop, on which thread, and whether the scenes had been shown by then.
struct EventLog {
    struct Entry {
        sim::Event event;
        std::thread::id thread;
        bool afterScenes;
    };
    explicit EventLog(const std::atomic<bool>& scenesShown) : scenesShown(scenesShown) {}
    void add(const sim::Event& e) {
        std::lock_guard lock(mutex);
        entries.push_back({e, std::this_thread::get_id(), scenesShown.load()});
    }
    std::vector<Entry> all() const {
        std::lock_guard lock(mutex);
        return entries;
    }
    // Where the first such event is, or -1.
    long indexOf(const sim::Event& e) const {
        const auto list = all();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].event == e) {
                return long(i);
            }
        }
        return -1;
    }

    const std::atomic<bool>& scenesShown;
    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

struct Launch {
    explicit Launch(sim::Desktop initial) : desktop(std::move(initial)) {
        for (ScriptCatalog script : allScripts) {
            files.executables.insert(scriptFolder + "/" + scriptFileName(script));
        }
        desktop.setEventSink([this](const sim::Event& e) { events.add(e); });
        toolkit = std::make_unique<NorvaneMacToolkitApp>(
            *qobject_cast<QGuiApplication*>(QCoreApplication::instance()),
            [this](platform::PlatformOptions) {
                return std::make_unique<TestPlatform>(desktop, processes, files, statusItem);
            });
    }

    ui::MainWindow* window() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* w = qobject_cast<ui::MainWindow*>(widget); w && w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    TempHome home;  // the debug log's file goes there
    WatchedStatusItem statusItem;
    sim::SimulatedDesktop desktop;
    EventLog events{statusItem.shown};
    FakeProcesses processes;
    FakeFiles files;
    std::unique_ptr<NorvaneMacToolkitApp> toolkit;
};

const sim::Event question = sim::event::PermissionAsked{true};
const sim::Event systemEventsLaunched = sim::event::TargetLaunched{"com.apple.systemevents"};
const sim::Event grantAsked = sim::event::AccessibilityGrantRequested{};

// The automation question comes once the window and the menu-bar item are up, and only once
// System Events runs (after login it usually does not); it and Grant are asked off the main
// thread.
TEST(Launch, AsksAfterTheScenesAndOnceSystemEventsRuns) {
    sim::Desktop d;
    d.axTrusted = false;
    d.systemEventsRunning = false;
    Launch launch(d);
    const auto mainThread = std::this_thread::get_id();
    launch.toolkit->showScenes();
    ui::MainWindow* window = launch.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(launch.statusItem.shown);
    ASSERT_TRUE(waitFor([&] { return launch.events.indexOf(question) >= 0; }));
    const long launched = launch.events.indexOf(systemEventsLaunched);
    ASSERT_GE(launched, 0);
    EXPECT_LT(launched, launch.events.indexOf(question));

    window->permissionsPanel()->grantButton()->click();
    ASSERT_TRUE(waitFor([&] { return launch.events.indexOf(grantAsked) >= 0; }));

    for (const auto& entry : launch.events.all()) {
        if (entry.event == question || entry.event == grantAsked ||
            entry.event == systemEventsLaunched) {
            EXPECT_NE(entry.thread, mainThread);
            EXPECT_TRUE(entry.afterScenes);
        }
    }
}

// A quit that reaches Qt directly (the Dock, the application menu, logout on macOS) still stops
// a running diagnostic as Cancel does, so that it writes its report.
TEST(Launch, AQuitEventGoesThroughTheOrderlyQuit) {
    Launch launch(sim::Desktop{});
    launch.toolkit->showScenes();
    ui::MainWindow* window = launch.window();
    ASSERT_TRUE(window);
    window->diagnostics()->row(ScriptCatalog::connectorReach)->runButton()->click();
    const FakeProcesses::Launch* run = launch.processes.launchOf(ScriptCatalog::connectorReach);
    ASSERT_TRUE(run);

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_FALSE(quit.isAccepted()) << "held until the run has ended";
    EXPECT_EQ(*run->terminateRequests, 1);
    run->exit(15, "Report: stopped early\n");
}

}  // namespace
}  // namespace nmt::testing
