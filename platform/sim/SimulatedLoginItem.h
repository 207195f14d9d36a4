#pragma once

// "Start at Login" without a system behind it: the state is kept here, every request recorded,
// and a refusal can be played (the system not taking the change).

#include "platform/LoginItem.h"

#include <vector>

namespace nmt::sim {

class SimulatedLoginItem final : public platform::LoginItemPort {
public:
    bool enabled = false;
    bool refuses = false;
    // What setEnabled was asked, oldest first.
    std::vector<bool> requests;

    bool isEnabled() override { return enabled; }
    bool setEnabled(bool on) override {
        requests.push_back(on);
        if (!refuses) {
            enabled = on;
        }
        return enabled == on;
    }
};

}  // namespace nmt::sim
