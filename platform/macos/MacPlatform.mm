// The macOS composition: every port on the platform's own services.

#include "platform/Platform.h"
#include "platform/macos/MacAccessibility.h"
#include "platform/macos/MacAppleEvents.h"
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
    explicit MacPlatform(PlatformOptions options) : options_(std::move(options)) {}

    Dispatcher& dispatch() override { return dispatch_; }
    AccessibilityPort& accessibility() override { return accessibility_; }
    AppleEventsPort& appleEvents() override { return appleEvents_; }
    WindowListPort& windowList() override { return windowList_; }
    WorkspacePort& workspace() override { return workspace_; }
    ProcessesPort& processes() override { return processes_; }
    FilesPort& files() override { return files_; }
    StatusItemPort& statusItem() override { return statusItem_; }
    LoginItemPort& loginItem() override { return loginItem_; }

    QString scriptDirectory() override { return macos::bundleScriptDirectory(); }

    QVariantMap applicationInfo() override {
        const PropertyDict info = macos::bundleInfoDictionary();
        QVariantMap result;
        for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion"}) {
            if (const PropertyValue* value = lookup(info, QString::fromLatin1(key))) {
                if (const QString* text = value->asText()) {
                    result.insert(QString::fromLatin1(key), *text);
                }
            }
        }
        return result;
    }

    void onTerminationRequest(std::function<void()> handler) override {
        signals_.setHandler(std::move(handler));
    }

private:
    PlatformOptions options_;
    // Declared first, destroyed last: the other ports' work may still reach the queues.
    macos::MacDispatcher dispatch_;
    macos::MacAccessibility accessibility_;
    macos::MacAppleEvents appleEvents_;
    macos::MacWindowList windowList_;
    macos::MacWorkspace workspace_;
    macos::MacProcesses processes_;
    macos::MacFiles files_;
    macos::MacStatusItem statusItem_;
    macos::MacLoginItem loginItem_;
    macos::MacTerminationSignals signals_;
};

}  // namespace

std::unique_ptr<Platform> makePlatform(PlatformOptions options) {
    return std::make_unique<MacPlatform>(std::move(options));
}

}  // namespace nmt::platform
