#pragma once

// The shared objects of the application over the simulated desktop, a manual dispatcher, files in
// memory and child processes the test drives by hand.

#include "debuglog/DebugLog.h"
#include "diagnostics/DiagnosticRunners.h"
#include "permissions/PermissionsService.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/SessionMonitor.h"
#include "support/ManualDispatcher.h"
#include "support/QtPrinters.h"
#include "support/RecordingStatusItem.h"
#include "support/RecordingWorkspace.h"
#include "ui/Scenes.h"
#include "ui/UiEnvironment.h"
#include "ui/mainwindow/MainWindow.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace nmt::testing {

// A home folder in memory. Listings come in path order.
class FakeFiles final : public platform::FilesPort {
public:
    QString home = QStringLiteral("/home/tester");
    std::map<QString, std::optional<QDateTime>> files;
    std::set<QString> executables;
    std::vector<QString> trashed;
    bool trashWorks = true;
    // Called at every listing and every move to the Trash, on the queue that does it.
    std::function<void()> onListing;
    std::function<void()> onTrash;

    QString desktopPath(const QString& name) const { return home + "/Desktop/" + name; }
    void addReport(const QString& name, const QDateTime& date) { files[desktopPath(name)] = date; }

    QString homeDirectory() override { return home; }
    bool isExecutableFile(const QString& path) override { return executables.count(path) > 0; }
    std::optional<std::vector<platform::DirectoryEntry>> listDirectory(
        const QString& path, const QStringList& namePrefixes) override {
        if (onListing) {
            onListing();
        }
        std::vector<platform::DirectoryEntry> entries;
        for (const auto& [file, date] : files) {
            const qsizetype slash = file.lastIndexOf('/');
            const QString name = file.mid(slash + 1);
            const bool wanted =
                namePrefixes.isEmpty() ||
                std::any_of(namePrefixes.begin(), namePrefixes.end(),
                            [&name](const QString& prefix) { return name.startsWith(prefix); });
            if (file.left(slash) == path && wanted) {
                entries.push_back({name, file});
            }
        }
        return entries;
    }
    std::optional<QDateTime> modificationDate(const QString& path) override {
        auto it = files.find(path);
        return it == files.end() ? std::nullopt : it->second;
    }
    bool trashItem(const QString& path) override {
        if (onTrash) {
            onTrash();
        }
        if (!trashWorks || files.erase(path) == 0) {
            return false;
        }
        trashed.push_back(path);
        return true;
    }
};

// Every launch succeeds unless told otherwise; the test delivers output and exits.
class FakeProcesses final : public platform::ProcessesPort {
public:
    struct Launch {
        platform::ChildCommand command;
        platform::ChildCallbacks callbacks;
        std::shared_ptr<int> terminateRequests = std::make_shared<int>(0);

        void output(const QString& text) const { callbacks.onOutput(text.toUtf8()); }
        void exit(std::int32_t status, const QString& rest = {}) const {
            callbacks.onExit(status, rest.toUtf8());
        }
    };
    std::vector<Launch> launches;
    std::optional<QString> failLaunches;

    // The newest launch of a script file.
    const Launch* launchOf(ScriptCatalog script) const {
        for (auto it = launches.rbegin(); it != launches.rend(); ++it) {
            const QStringList& arguments = it->command.arguments;
            if (std::any_of(arguments.begin(), arguments.end(), [&](const QString& argument) {
                    return argument.endsWith(scriptFileName(script));
                })) {
                return &*it;
            }
        }
        return nullptr;
    }

    platform::LaunchResult launch(const platform::ChildCommand& command,
                                  platform::ChildCallbacks callbacks) override {
        if (failLaunches) {
            return platform::LaunchFailure{*failLaunches};
        }
        launches.push_back({command, std::move(callbacks)});
        return std::make_unique<Child>(launches.back().terminateRequests);
    }
    platform::Environment environment() override { return {{"PATH", "/usr/bin:/bin"}}; }
    QString homeDirectory() override { return QStringLiteral("/home/tester"); }
    QString userName() override { return QStringLiteral("tester"); }

private:
    class Child final : public platform::ChildProcess {
    public:
        explicit Child(std::shared_ptr<int> requests) : requests_(std::move(requests)) {}
        void terminate() override { ++*requests_; }

    private:
        std::shared_ptr<int> requests_;
    };
};

inline const QString scriptFolder = QStringLiteral("/opt/toolkit/scripts");

struct UiFixture {
    testing::ManualDispatcher dispatch;
    sim::SimulatedDesktop desktop;
    RecordingWorkspace workspace;
    FakeFiles files;
    FakeProcesses processes;
    std::shared_ptr<SessionMonitor> monitor;
    std::shared_ptr<PermissionsService> permissions;
    DiagnosticRunners runners;
    ui::UiEnvironment env;
    RecordingStatusItem statusItem;

    explicit UiFixture(sim::Desktop initial = {})
        : desktop(std::move(initial)),
          monitor(SessionMonitor::create(
              {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
               workspace,
               dispatch},
              DebugLog::create(dispatch, DebugLog::defaultMaxLines, QStringLiteral("/dev/null")))),
          permissions(PermissionsService::create({desktop, desktop, dispatch})),
          runners({processes, files, dispatch}, scriptFolder),
          env{monitor, permissions, FocusPorts{desktop, desktop, dispatch, platform::windowsApp()},
              files,   workspace,   dispatch.clock(),
              dispatch} {
        for (ScriptCatalog script : allScripts) {
            files.executables.insert(scriptFolder + "/" + scriptFileName(script));
        }
    }

    std::unique_ptr<ui::MainWindow> makeWindow() {
        return std::make_unique<ui::MainWindow>(runners, env);
    }

    // Runs what is due on every queue and every event the widgets posted, until both are quiet.
    void settle() {
        for (int round = 0; round < 8; ++round) {
            dispatch.runUntilIdle();
            QCoreApplication::processEvents();
        }
    }
    // Moves time on and lets everything react.
    void advance(std::chrono::milliseconds d) {
        dispatch.advance(d);
        settle();
    }
};

}  // namespace nmt::testing
