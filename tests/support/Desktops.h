#pragma once

// Short builders for simulated desktops, so that a test case is a few lines of data.

#include "platform/sim/Desktop.h"

#include <QString>

#include <vector>

namespace nmt::testing {

inline constexpr std::int32_t clientPid = 501;

inline sim::Window titled(const QString& title, double width = 1280, double height = 800) {
    sim::Window w;
    w.title = title;
    w.width = width;
    w.height = height;
    return w;
}

inline sim::Window untitled(const QString& subrole = QStringLiteral("AXUnknown"),
                            double width = 1280, double height = 800) {
    sim::Window w;
    w.title = QString();
    w.subrole = subrole;
    w.width = width;
    w.height = height;
    return w;
}

inline sim::Window minimized(sim::Window w) {
    w.minimized = true;
    return w;
}

inline sim::Desktop desktopWith(std::vector<sim::Window> windows, std::int32_t pid = clientPid) {
    sim::Desktop d;
    d.clients.push_back(
        {pid, platform::remoteClientBundleIdentifier, std::move(windows), std::nullopt});
    return d;
}

inline sim::system_events::Answer systemEventsSays(const QString& text) {
    return sim::system_events::Output{text};
}

inline sim::system_events::Answer systemEventsFails(std::int64_t number) {
    return sim::system_events::Error{
        {{QStringLiteral("NSAppleScriptErrorNumber"), platform::PropertyValue{number}}}};
}

}  // namespace nmt::testing
