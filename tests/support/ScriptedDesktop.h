#pragma once

// A simulated desktop that a test changes between steps, that notes the queue each platform call
// ran on, and that can act in the middle of the next call (to destroy an owner while its
// background work is under way, for instance).

#include "platform/sim/SimulatedDesktop.h"
#include "support/ManualDispatcher.h"

#include <QStringList>

#include <functional>
#include <utility>

namespace nmt::testing {

struct ScriptedDesktop {
    ScriptedDesktop(const testing::ManualDispatcher& dispatch, sim::Desktop initial)
        : current(std::move(initial)), dispatch_(dispatch) {}

    sim::Desktop current;
    std::function<void()> duringNextCall;
    QStringList callQueues;  // empty entries: called outside queued work
    sim::SimulatedDesktop sim{[this] {
        callQueues.append(dispatch_.currentQueueLabel());
        if (auto hook = std::exchange(duringNextCall, {})) {
            hook();
        }
        return current;
    }};

private:
    const testing::ManualDispatcher& dispatch_;
};

}  // namespace nmt::testing
