#pragma once

// A whole desktop as plain data: the remote-desktop client's instances with their windows, the
// permissions, and (when a test wants something unusual) the raw answers of System Events and the
// window server. The simulated desktop answers every port from one of these values; the same
// value can be read from a document.

#include "platform/Accessibility.h"
#include "platform/PropertyValue.h"
#include "platform/WindowsApp.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace nmt::sim {

struct Window {
    std::optional<QString> title = QString();  // absent: AXTitle answers "no value"
    QString subrole = QStringLiteral("AXStandardWindow");
    double width = 1280;
    double height = 800;
    bool minimized = false;
    std::optional<std::int32_t> ownerPid;  // the owner Accessibility reports; default the client
    std::int64_t layer = 0;
    bool inWindowServerList = true;
    bool nameReadableBySystemEvents = true;
    // Raw Accessibility answers that replace the ones derived above, by attribute name.
    std::map<QString, platform::AXCopyResult> axOverrides;
    // A raw window-server dictionary that replaces the derived one.
    std::optional<platform::PropertyDict> windowServerEntry;
    // What AXRaise answers; 0 raises the window.
    std::int32_t raiseError = 0;
};

struct Client {
    std::int32_t pid = 0;
    QString bundleIdentifier = platform::remoteClientBundleIdentifier;
    std::vector<Window> windows;
    std::optional<platform::AXCopyResult> axWindowsOverride;
    // False: the system refuses to activate it.
    bool activates = true;
};

namespace system_events {
struct CannotCreateScript {};
struct Output {
    std::optional<QString> text;
};
struct Error {
    platform::PropertyDict info;
};
using Answer = std::variant<CannotCreateScript, Output, Error>;
}  // namespace system_events

struct WindowServerUnavailable {};
using WindowServerAnswer = std::variant<WindowServerUnavailable, platform::PropertyValue>;

struct Desktop {
    bool axTrusted = true;
    // The answer to "may we automate System Events?" (0 = permitted, e.g. -1743 = refused).
    std::int32_t automationAnswer = 0;
    std::int32_t createDescError = 0;
    bool bundleDescriptorAvailable = true;
    std::int32_t ownPid = 4242;
    std::vector<Client> clients;  // in the order the platform lists them
    // Absent: derived from the clients (the names of the first client's windows; an error -1743
    // when automation is refused).
    std::optional<system_events::Answer> systemEvents;
    // Absent: derived from every client's windows.
    std::optional<WindowServerAnswer> windowServer;
    // System Events, the target of the automation question: whether it runs, and whether
    // launching it starts it. Asked about while it does not run, it answers -600 (procNotFound).
    bool systemEventsRunning = true;
    bool systemEventsStartsOnLaunch = true;
    // How long a System Events script takes to answer: a slow, or stuck, System Events.
    double systemEventsDelaySeconds = 0;
    static constexpr double maxSystemEventsDelaySeconds = 300;
};

}  // namespace nmt::sim
