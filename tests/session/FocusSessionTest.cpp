#include "session/FocusSession.h"

#include "platform/sim/SimulatedDesktop.h"
#include "support/Desktops.h"
#include "support/ManualDispatcher.h"

#include <gtest/gtest.h>

namespace nmt {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using platform::AXCopyResult;
using platform::AXValue;
using Source = SessionInfo::Source;
using sim::Event;

const Event self = sim::event::SelfActivated{};

Event clientActivated(std::int32_t pid = clientPid) {
    return sim::event::AppActivated{pid, platform::activateAllWindows};
}

Event raised(int index, const QString& title, std::int32_t pid = clientPid) {
    return sim::event::WindowRaised{pid, index, title};
}

Event yielded(std::int32_t pid = clientPid) {
    return sim::event::ActivationYielded{pid};
}

Event set(int index, const char* attribute, bool value) {
    return sim::event::WindowAttributeSet{clientPid, index, attribute, value};
}

// The activations and the raise alone, without the hand-over of activation and the window's
// state on the way.
std::vector<Event> activationsAndRaises(const std::vector<Event>& events) {
    std::vector<Event> kept;
    for (const Event& e : events) {
        if (std::holds_alternative<sim::event::SelfActivated>(e) ||
            std::holds_alternative<sim::event::AppActivated>(e) ||
            std::holds_alternative<sim::event::WindowRaised>(e)) {
            kept.push_back(e);
        }
    }
    return kept;
}

sim::Window withTitleAnswer(sim::Window w, AXCopyResult answer) {
    w.axOverrides[QStringLiteral("AXTitle")] = std::move(answer);
    return w;
}

sim::Desktop withWindowsAnswer(sim::Desktop d, AXCopyResult answer) {
    d.clients.front().axWindowsOverride = std::move(answer);
    return d;
}

// Built by a function: brace-initialising the optional title inside a test case trips a GCC 12
// false positive (-Wmaybe-uninitialized).
SessionInfo session(std::optional<QString> title, Source source) {
    return {std::move(title), source};
}

struct Rig {
    explicit Rig(sim::Desktop d) : desktop(std::move(d)) {
        desktop.setEventSink(
            [this](const Event&) { eventQueues.append(dispatch.currentQueueLabel()); });
    }
    void focus(const SessionInfo& session) {
        focusSession({desktop, desktop, dispatch, platform::windowsApp(),
                      [this](const QString& line) { notes.append(line); }},
                     session);
    }
    std::vector<Event> events() const { return activationsAndRaises(desktop.events()); }

    testing::ManualDispatcher dispatch;
    sim::SimulatedDesktop desktop;
    QStringList eventQueues;
    QStringList notes;
};

TEST(FocusSession, RaisesTheFirstWindowWithTheTitle) {
    struct Case {
        const char* name;
        sim::Desktop desktop;
        SessionInfo session;
        std::vector<Event> events;
    };
    const auto office = desktopWith({titled("Office PC")});
    sim::Desktop twoInstances = desktopWith({titled("Lab")});
    twoInstances.clients.push_back(desktopWith({titled("Office PC")}, 502).clients.front());
    std::vector<Case> cases;
    cases.push_back({"a titled session",
                     office,
                     session("Office PC", Source::axNamed),
                     {self, clientActivated(), raised(0, "Office PC")}});
    cases.push_back({"the source plays no part",
                     office,
                     session("Office PC", Source::appleScript),
                     {self, clientActivated(), raised(0, "Office PC")}});
    cases.push_back({"an axUnnamed session only activates this application",
                     desktopWith({untitled()}),
                     session(std::nullopt, Source::axUnnamed),
                     {self}});
    cases.push_back({"a cgHidden session only activates this application",
                     office,
                     session(std::nullopt, Source::cgHidden),
                     {self}});
    cases.push_back({"an empty title is never searched for",
                     desktopWith({titled("")}),
                     session("", Source::axNamed),
                     {self}});
    cases.push_back({"two windows share the title: the first one is raised",
                     desktopWith({titled("Lab"), titled("Office PC"), titled("Office PC")}),
                     session("Office PC", Source::axNamed),
                     {self, clientActivated(), raised(1, "Office PC")}});
    cases.push_back({"a title that differs only by case is not a match",
                     desktopWith({titled("office pc")}),
                     session("Office PC", Source::axNamed),
                     {self}});
    cases.push_back({"canonically equivalent titles match",
                     desktopWith({titled(QString::fromUtf8("Cafe\u0301"))}),
                     session(QString::fromUtf8("Caf\u00e9"), Source::axNamed),
                     {self, clientActivated(), raised(0, QString::fromUtf8("Cafe\u0301"))}});
    cases.push_back({"size, minimised state and the exclusion rules play no part",
                     desktopWith({minimized(titled("Connection Center", 50, 50))}),
                     session("Connection Center", Source::axNamed),
                     {self, clientActivated(), raised(0, "Connection Center")}});
    cases.push_back(
        {"the client does not run", sim::Desktop{}, session("Office PC", Source::axNamed), {self}});
    cases.push_back({"only the first instance's windows are searched",
                     twoInstances,
                     session("Office PC", Source::axNamed),
                     {self}});
    cases.push_back({"the first instance is the one activated",
                     twoInstances,
                     session("Lab", Source::axNamed),
                     {self, clientActivated(), raised(0, "Lab")}});
    cases.push_back({"the window list cannot be read",
                     withWindowsAnswer(office, {platform::ax_error::cannotComplete, std::nullopt}),
                     session("Office PC", Source::axNamed),
                     {self}});
    cases.push_back(
        {"the window list is something else",
         withWindowsAnswer(office, {platform::ax_error::success, AXValue(QString("Office PC"))}),
         session("Office PC", Source::axNamed),
         {self}});
    cases.push_back({"the window list is empty",
                     withWindowsAnswer(office, {platform::ax_error::success,
                                                AXValue(std::vector<platform::AXElement>{})}),
                     session("Office PC", Source::axNamed),
                     {self}});
    cases.push_back(
        {"a failed title read is skipped, whatever value came with it",
         desktopWith({withTitleAnswer(titled("Office PC"),
                                      {platform::ax_error::failure, AXValue(QString("Office PC"))}),
                      titled("Office PC")}),
         session("Office PC", Source::axNamed),
         {self, clientActivated(), raised(1, "Office PC")}});
    cases.push_back({"a title that is not text is skipped",
                     desktopWith({withTitleAnswer(titled("Office PC"),
                                                  {platform::ax_error::success, AXValue(true)})}),
                     session("Office PC", Source::axNamed),
                     {self}});
    for (const auto& c : cases) {
        Rig rig(c.desktop);
        rig.focus(c.session);
        rig.dispatch.advance(1s);
        EXPECT_EQ(rig.events(), c.events) << c.name;
    }
}

// Within the click this application activates and hands activation to the client; the client
// is activated 0.1 s later, and the window made main and raised 0.05 s after that.
TEST(FocusSession, StagesRunOnTheMainQueueAfterTheirDelays) {
    Rig rig(desktopWith({titled("Office PC")}));
    rig.focus(session("Office PC", Source::axNamed));
    EXPECT_EQ(rig.desktop.events(), (std::vector<Event>{self, yielded()}));
    rig.dispatch.advance(99ms);
    EXPECT_EQ(rig.desktop.events().size(), 2u);
    rig.dispatch.advance(1ms);
    EXPECT_EQ(rig.desktop.events(), (std::vector<Event>{self, yielded(), clientActivated()}));
    rig.dispatch.advance(49ms);
    EXPECT_EQ(rig.desktop.events().size(), 3u);
    rig.dispatch.advance(1ms);
    EXPECT_EQ(rig.desktop.events(),
              (std::vector<Event>{self, yielded(), clientActivated(), set(0, "AXMain", true),
                                  raised(0, "Office PC")}));
    const QString main = testing::ManualDispatcher::mainLabel();
    EXPECT_EQ(rig.eventQueues, (QStringList{QString(), QString(), main, main, main}));
    EXPECT_TRUE(rig.notes.isEmpty());
}

TEST(FocusSession, YieldsOnlyWhenThereIsAWindowToRaise) {
    struct Case {
        const char* name;
        sim::Desktop desktop;
        SessionInfo session;
        bool yields;
    };
    const Case cases[] = {
        {"a titled session of a running client", desktopWith({titled("Lab")}),
         session("Lab", Source::appleScript), true},
        {"even when no window has the title: the search comes later", desktopWith({titled("Lab")}),
         session("Office PC", Source::axNamed), true},
        {"an untitled session", desktopWith({untitled()}), session(std::nullopt, Source::axUnnamed),
         false},
        {"an empty title", desktopWith({titled("")}), session("", Source::axNamed), false},
        {"the client does not run", sim::Desktop{}, session("Lab", Source::axNamed), false},
    };
    for (const auto& c : cases) {
        Rig rig(c.desktop);
        rig.focus(c.session);
        const std::vector<Event> expected =
            c.yields ? std::vector<Event>{self, yielded()} : std::vector<Event>{self};
        EXPECT_EQ(rig.desktop.events(), expected) << c.name;
    }
}

// Raising a minimised window would leave it in the Dock; the client brings its main window
// forward.
TEST(FocusSession, RestoresAMinimisedWindowAndMakesItMainBeforeTheRaise) {
    struct Case {
        const char* name;
        sim::Window window;
        std::vector<Event> lastStage;
    };
    auto minimisedAnswer = [](AXCopyResult answer) {
        sim::Window w = titled("Lab");
        w.axOverrides[QStringLiteral("AXMinimized")] = std::move(answer);
        return w;
    };
    const Case cases[] = {
        {"minimised",
         minimized(titled("Lab")),
         {set(0, "AXMinimized", false), set(0, "AXMain", true), raised(0, "Lab")}},
        {"not minimised", titled("Lab"), {set(0, "AXMain", true), raised(0, "Lab")}},
        {"the state cannot be read",
         minimisedAnswer({platform::ax_error::cannotComplete, AXValue(true)}),
         {set(0, "AXMain", true), raised(0, "Lab")}},
        {"the state is not a boolean",
         minimisedAnswer({platform::ax_error::success, AXValue(1.0)}),
         {set(0, "AXMain", true), raised(0, "Lab")}},
    };
    for (const auto& c : cases) {
        Rig rig(desktopWith({c.window}));
        rig.focus(session("Lab", Source::axNamed));
        rig.dispatch.advance(149ms);
        const auto before = rig.desktop.events().size();
        rig.dispatch.advance(1ms);
        const auto events = rig.desktop.events();
        EXPECT_EQ(std::vector<Event>(events.begin() + long(before), events.end()), c.lastStage)
            << c.name;
    }
}

TEST(FocusSession, ARefusedActivationOrRaiseIsNoted) {
    struct Case {
        const char* name;
        bool activates;
        std::int32_t raiseError;
        std::vector<Event> events;
        QStringList notes;
    };
    const Case cases[] = {
        {"both done", true, 0, {self, clientActivated(), raised(0, "Lab")}, {}},
        {"the activation refused: the raise is still tried",
         false,
         0,
         {self, raised(0, "Lab")},
         {"Focus: activation of Windows App refused (pid=501)"}},
        {"the raise refused",
         true,
         platform::ax_error::cannotComplete,
         {self, clientActivated()},
         {"Focus: AXRaise refused (result=-25204)"}},
    };
    for (const auto& c : cases) {
        sim::Desktop d = desktopWith({titled("Lab")});
        d.clients.front().activates = c.activates;
        d.clients.front().windows.front().raiseError = c.raiseError;
        Rig rig(d);
        rig.focus(session("Lab", Source::axNamed));
        rig.dispatch.advance(1s);
        EXPECT_EQ(rig.events(), c.events) << c.name;
        EXPECT_EQ(rig.notes, c.notes) << c.name;
    }
}

TEST(FocusSession, TheClientChangesBetweenTheStages) {
    struct Case {
        const char* name;
        std::chrono::milliseconds at;
        sim::Desktop then;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"the client quits before the second stage", 50ms, sim::Desktop{}, {self}},
        {"the client quits before the raise", 120ms, sim::Desktop{}, {self, clientActivated()}},
        {"the window closes before the raise", 120ms, desktopWith({}), {self, clientActivated()}},
        {"the window is renamed before the second stage",
         50ms,
         desktopWith({titled("Lab")}),
         {self}},
    };
    for (const auto& c : cases) {
        Rig rig(desktopWith({titled("Office PC")}));
        rig.focus(session("Office PC", Source::axNamed));
        rig.dispatch.advance(c.at);
        rig.desktop.setDesktop(c.then);
        rig.dispatch.advance(1s);
        EXPECT_EQ(rig.events(), c.events) << c.name;
    }
}

TEST(FocusSession, RepeatedClicksRunIndependently) {
    Rig rig(desktopWith({titled("Lab"), titled("Office PC")}));
    rig.focus(session("Office PC", Source::axNamed));
    rig.dispatch.advance(20ms);
    rig.focus(session("Lab", Source::axNamed));
    rig.dispatch.advance(1s);
    EXPECT_EQ(rig.events(), (std::vector<Event>{self, self, clientActivated(), clientActivated(),
                                                raised(1, "Office PC"), raised(0, "Lab")}));
}

}  // namespace
}  // namespace nmt
