#pragma once

// "Start at Login" on macOS: the application itself registered as a login item through the
// Service Management framework (SMAppService.mainApp, macOS 13 and later). The user sees and can
// change it in System Settings > General > Login Items.

#include "platform/LoginItem.h"

namespace nmt::platform::macos {

class MacLoginItem final : public LoginItemPort {
public:
    bool isEnabled() override;
    // Main thread. A registration that the user must still approve opens the Login Items page
    // of System Settings and answers false until approved.
    bool setEnabled(bool enabled) override;
};

}  // namespace nmt::platform::macos
