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
    void focus(const SessionInfo& session) { focusSession({desktop, desktop, dispatch}, session); }

    testing::ManualDispatcher dispatch;
    sim::SimulatedDesktop desktop;
    QStringList eventQueues;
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
        EXPECT_EQ(rig.desktop.events(), c.events) << c.name;
    }
}

TEST(FocusSession, StagesRunOnTheMainQueueAfterTheirDelays) {
    Rig rig(desktopWith({titled("Office PC")}));
    rig.focus(session("Office PC", Source::axNamed));
    EXPECT_EQ(rig.desktop.events(), (std::vector<Event>{self}));
    rig.dispatch.advance(99ms);
    EXPECT_EQ(rig.desktop.events().size(), 1u);
    rig.dispatch.advance(1ms);
    EXPECT_EQ(rig.desktop.events(), (std::vector<Event>{self, clientActivated()}));
    rig.dispatch.advance(49ms);
    EXPECT_EQ(rig.desktop.events().size(), 2u);
    rig.dispatch.advance(1ms);
    EXPECT_EQ(rig.desktop.events(),
              (std::vector<Event>{self, clientActivated(), raised(0, "Office PC")}));
    EXPECT_EQ(rig.eventQueues, (QStringList{QString(), testing::ManualDispatcher::mainLabel(),
                                            testing::ManualDispatcher::mainLabel()}));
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
        EXPECT_EQ(rig.desktop.events(), c.events) << c.name;
    }
}

TEST(FocusSession, RepeatedClicksRunIndependently) {
    Rig rig(desktopWith({titled("Lab"), titled("Office PC")}));
    rig.focus(session("Office PC", Source::axNamed));
    rig.dispatch.advance(20ms);
    rig.focus(session("Lab", Source::axNamed));
    rig.dispatch.advance(1s);
    EXPECT_EQ(rig.desktop.events(),
              (std::vector<Event>{self, self, clientActivated(), clientActivated(),
                                  raised(1, "Office PC"), raised(0, "Lab")}));
}

}  // namespace
}  // namespace nmt
