#pragma once

// Starting the application with the user's session: the "Start at Login" switch. On Linux an
// entry in the XDG autostart folder, on macOS the application registered as a login item.

namespace nmt::platform {

class LoginItemPort {
public:
    virtual ~LoginItemPort() = default;
    // Whether the application starts at login now.
    virtual bool isEnabled() = 0;
    // Turns it on or off; false when the system did not take the change (the state is then
    // whatever isEnabled says). Main thread.
    virtual bool setEnabled(bool enabled) = 0;
};

}  // namespace nmt::platform
