#include "session/FocusSession.h"

#include "session/RemoteClient.h"
#include "session/TextEquality.h"

#include <chrono>

namespace nmt {
namespace {

using namespace std::chrono_literals;
using platform::AXElement;

constexpr auto clientActivationDelay = 100ms;
constexpr auto raiseDelay = 50ms;

std::optional<std::int32_t> remoteClientPID(const FocusPorts& ports) {
    const auto instances = ports.applications.runningApplications(ports.client.bundleIdentifier);
    if (instances.empty()) {
        return std::nullopt;
    }
    return instances.front().processIdentifier;
}

// The first client window whose title equals `title`. Size, subrole, minimised state and the
// exclusion rules of the scan play no part here.
std::optional<AXElement> findSessionWindow(const FocusPorts& ports,
                                           const std::optional<QString>& title) {
    if (!title || title->isEmpty()) {
        return std::nullopt;
    }
    const auto pid = remoteClientPID(ports);
    if (!pid) {
        return std::nullopt;
    }
    auto& ax = ports.accessibility;
    const auto answer =
        ax.copyAttributeValue(ax.createApplication(*pid), QStringLiteral("AXWindows"));
    if (answer.error != platform::ax_error::success || !answer.value) {
        return std::nullopt;
    }
    const auto* windows = std::get_if<std::vector<AXElement>>(&*answer.value);
    if (!windows) {
        return std::nullopt;
    }
    for (const AXElement& window : *windows) {
        const auto windowTitle = ax.copyAttributeValue(window, QStringLiteral("AXTitle"));
        if (windowTitle.error != platform::ax_error::success || !windowTitle.value) {
            continue;
        }
        if (const auto* text = std::get_if<QString>(&*windowTitle.value);
            text && textEquals(*text, *title)) {
            return window;
        }
    }
    return std::nullopt;
}

void raiseSessionWindow(const FocusPorts& ports, const SessionInfo& session) {
    const auto window = findSessionWindow(ports, session.title);
    if (!window) {
        return;
    }
    if (const auto pid = remoteClientPID(ports)) {
        if (const auto client = ports.applications.runningApplication(*pid)) {
            ports.applications.activate(*client, platform::activateAllWindows);
        }
    }
    ports.dispatch.mainQueue()->asyncAfter(raiseDelay, [ports, window = *window] {
        ports.accessibility.performAction(window, QStringLiteral("AXRaise"));  // result ignored
    });
}

}  // namespace

void focusSession(const FocusPorts& ports, const SessionInfo& session) {
    ports.applications.activateSelfIgnoringOtherApps();
    ports.dispatch.mainQueue()->asyncAfter(
        clientActivationDelay, [ports, session] { raiseSessionWindow(ports, session); });
}

}  // namespace nmt
