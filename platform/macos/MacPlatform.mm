// The macOS composition: every port on the platform's own services.

#include "platform/Platform.h"
#include "platform/WindowsApp.h"
#include "platform/macos/BundleVersion.h"
#include "platform/macos/MacAccessibility.h"
#include "platform/macos/MacAppleEvents.h"
#include "platform/macos/MacApplications.h"
#include "platform/macos/MacBundle.h"
#include "platform/macos/MacDispatcher.h"
#include "platform/macos/MacFiles.h"
#include "platform/macos/MacLoginItem.h"
#include "platform/macos/MacProcesses.h"
#include "platform/macos/MacStatusItem.h"
#include "platform/macos/MacTerminationSignals.h"
#include "platform/macos/MacWindowList.h"
#include "platform/macos/MacWorkspace.h"

namespace nmt::platform {
namespace {

class MacPlatform final : public Platform {
public:
    MacPlatform() : accessibility_([this] { openAccessibilityPage(); }) {}

    Dispatcher& dispatch() override { return dispatch_; }
    AccessibilityPort& accessibility() override { return accessibility_; }
    AppleEventsPort& appleEvents() override { return appleEvents_; }
    WindowListPort& windowList() override { return windowList_; }
    ApplicationsPort& applications() override { return applications_; }
    WorkspacePort& workspace() override { return workspace_; }
    ProcessesPort& processes() override { return processes_; }
    FilesPort& files() override { return files_; }
    RemoteClient remoteClient() override { return windowsApp(); }
    StatusItemPort& statusItem() override { return statusItem_; }
    LoginItemPort& loginItem() override { return loginItem_; }

    QString scriptDirectory() override { return macos::bundleScriptDirectory(); }

    ApplicationVersion applicationVersion() override {
        return macos::versionFromInfoDictionary(macos::bundleInfoDictionary());
    }

    void onTerminationRequest(std::function<void()> handler) override {
        signals_.setHandler(std::move(handler));
    }

private:
    // "Grant" asks from the permissions queue; the page opens on the main thread, through the
    // workspace like every other URL.
    void openAccessibilityPage() {
        dispatch_.mainQueue()->async([this] {
            workspace_.openURL(QUrl(QStringLiteral(
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")));
        });
    }

    // Declared first, destroyed last: the other ports' work may still reach the queues.
    macos::MacDispatcher dispatch_;
    macos::MacAccessibility accessibility_;
    macos::MacAppleEvents appleEvents_;
    macos::MacWindowList windowList_;
    macos::MacApplications applications_;
    macos::MacWorkspace workspace_;
    macos::MacProcesses processes_;
    macos::MacFiles files_;
    macos::MacStatusItem statusItem_;
    macos::MacLoginItem loginItem_;
    macos::MacTerminationSignals signals_;
};

}  // namespace

// The macOS adapters have nothing to note in the debug log.
std::unique_ptr<Platform> makePlatform(PlatformOptions) {
    return std::make_unique<MacPlatform>();
}

}  // namespace nmt::platform
