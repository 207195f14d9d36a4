// Which thread calls the Accessibility and Apple Events operations: none but the permission
// service's two checks at construction (which never ask) and focus's bounded stages may run on the
// main thread, where an unresponsive client or System Events would hold the whole interface.

#include "debuglog/DebugLog.h"
#include "permissions/PermissionsService.h"
#include "platform/ThreadDispatcher.h"
#include "platform/sim/SimulatedDesktop.h"
#include "session/FocusSession.h"
#include "session/SessionMonitor.h"
#include "support/Desktops.h"
#include "support/RecordingWorkspace.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace nmt {
namespace {

using namespace testing;

QStringList operations(const std::vector<sim::PortCall>& calls) {
    QStringList names;
    for (const auto& call : calls) {
        names << call.operation;
    }
    return names;
}

// Launch, a permission poll, Grant, the start-up question, a pass and a focus, on real threads.
TEST(CallThreads, OnlyTheConstructionChecksAndFocusRunOnTheMainThread) {
    platform::ThreadDispatcher dispatch;
    sim::Desktop start = desktopWith({minimized(titled("Office PC"))});
    start.systemEventsRunning = false;
    sim::SimulatedDesktop desktop(start);
    const auto mainThread = std::this_thread::get_id();

    RecordingWorkspace workspace;
    auto monitor = SessionMonitor::create(
        {{desktop, desktop, desktop, desktop, dispatch.clock(), platform::windowsApp()},
         workspace,
         dispatch},
        DebugLog::create(dispatch, DebugLog::defaultMaxLines, QStringLiteral("/dev/null")));
    auto permissions = PermissionsService::create({desktop, desktop, dispatch});
    const std::size_t construction = desktop.calls().size();
    monitor->start();
    permissions->start();
    permissions->requestAppleEventsPermission();
    permissions->requestAccessibilityGrant();

    auto seen = [&](const sim::Event& e) {
        const auto events = desktop.events();
        return std::count(events.begin(), events.end(), e);
    };
    ASSERT_TRUE(waitFor([&] {
        return monitor->status().sessionList() && seen(sim::event::PermissionAsked{true}) == 1 &&
               seen(sim::event::PermissionAsked{false}) >= 2 &&  // construction's and a poll's
               seen(sim::event::AccessibilityGrantRequested{}) == 1;
    }));
    const std::size_t beforeFocus = desktop.calls().size();
    focusSession({desktop, desktop, dispatch, platform::windowsApp()},
                 monitor->status().sessionList()->front());
    ASSERT_TRUE(waitFor([&] {
        return seen(sim::event::WindowRaised{clientPid, 0, QStringLiteral("Office PC")}) == 1;
    }));
    monitor.reset();
    permissions.reset();

    const auto calls = desktop.calls();
    std::vector<sim::PortCall> onMain;
    std::set<QString> offMain;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].thread == mainThread) {
            onMain.push_back(calls[i]);
            EXPECT_TRUE(i < construction || i >= beforeFocus)
                << calls[i].operation.toStdString() << " on the main thread";
        } else {
            offMain.insert(calls[i].operation);
        }
    }
    // Construction reads both permissions without asking: trust, and automation through a
    // descriptor of its own.
    const QStringList constructionChecks{"isProcessTrusted", "createDesc",
                                         "determinePermissionToAutomateTarget", "disposeDesc"};
    EXPECT_EQ(operations({calls.begin(), calls.begin() + long(construction)}), constructionChecks);
    // Then focus alone: the window looked up, restored, made main and raised.
    const QStringList focusOperations{"createApplication", "copyAttributeValue",
                                      "setAttributeValue", "performAction"};
    const QStringList mainAfterConstruction =
        operations({onMain.begin() + long(construction), onMain.end()});
    for (const QString& operation : mainAfterConstruction) {
        EXPECT_TRUE(focusOperations.contains(operation)) << operation.toStdString();
    }
    EXPECT_EQ(mainAfterConstruction.count("performAction"), 1);
    EXPECT_EQ(mainAfterConstruction.count("setAttributeValue"), 2);
    // Everything else, the question and Grant included, ran elsewhere.
    for (const char* operation :
         {"isProcessTrusted", "requestAccessibilityGrant", "isTargetRunning", "launchTarget",
          "descriptorWithBundleIdentifier", "determinePermissionToAutomateTarget", "createScript",
          "executeAndReturnError", "createApplication", "copyAttributeValue", "getPid"}) {
        EXPECT_TRUE(offMain.count(operation)) << operation;
    }
}

}  // namespace
}  // namespace nmt
