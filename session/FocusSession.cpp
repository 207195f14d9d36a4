#include "session/FocusSession.h"

#include "session/TextEquality.h"

#include <chrono>

namespace nmt {
namespace {

using namespace std::chrono_literals;
using platform::AXElement;

constexpr auto clientActivationDelay = 100ms;
constexpr auto raiseDelay = 50ms;

std::optional<std::int32_t> remoteClientPID(const FocusPorts& ports) {
    const auto instances = ports.applications.runningApplications(ports.client.lookup);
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

std::optional<platform::RunningApplication> runningClient(const FocusPorts& ports) {
    if (const auto pid = remoteClientPID(ports)) {
        return ports.applications.runningApplication(*pid);
    }
    return std::nullopt;
}

void note(const FocusPorts& ports, const QString& line) {
    if (ports.note) {
        ports.note(line);
    }
}

void raiseWindow(const FocusPorts& ports, const AXElement& window) {
    auto& ax = ports.accessibility;
    // Raising a minimised window leaves it in the Dock: it is restored first.
    const auto minimised = ax.copyAttributeValue(window, QStringLiteral("AXMinimized"));
    if (minimised.error == platform::ax_error::success && minimised.value) {
        if (const bool* flag = std::get_if<bool>(&*minimised.value); flag && *flag) {
            ax.setAttributeValue(window, QStringLiteral("AXMinimized"), false);
        }
    }
    // The activated client brings its main window forward: make it this one.
    ax.setAttributeValue(window, QStringLiteral("AXMain"), true);
    if (const auto error = ax.performAction(window, QStringLiteral("AXRaise"));
        error != platform::ax_error::success) {
        note(ports, QStringLiteral("Focus: AXRaise refused (result=%1)").arg(error));
    }
}

void raiseSessionWindow(const FocusPorts& ports, const SessionInfo& session) {
    const auto window = findSessionWindow(ports, session.title);
    if (!window) {
        return;
    }
    if (const auto client = runningClient(ports)) {
        if (!ports.applications.activate(*client, platform::activateAllWindows)) {
            note(ports, QStringLiteral("Focus: activation of %1 refused (pid=%2)")
                            .arg(ports.client.displayName)
                            .arg(client->processIdentifier));
        }
    }
    ports.dispatch.mainQueue()->asyncAfter(
        raiseDelay, [ports, window = *window] { raiseWindow(ports, window); });
}

}  // namespace

void focusSession(const FocusPorts& ports, const SessionInfo& session) {
    ports.applications.activateSelfIgnoringOtherApps();
    // Where activation is cooperative only the active application can hand it over, and only
    // while it handles the user's action: now, not in the later stages.
    if (session.title && !session.title->isEmpty()) {
        if (const auto client = runningClient(ports)) {
            ports.applications.yieldActivation(*client);
        }
    }
    ports.dispatch.mainQueue()->asyncAfter(
        clientActivationDelay, [ports, session] { raiseSessionWindow(ports, session); });
}

}  // namespace nmt
