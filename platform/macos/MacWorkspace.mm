#include "platform/macos/MacWorkspace.h"

#include "platform/macos/NSStrings.h"

#import <AppKit/AppKit.h>

namespace nmt::platform::macos {

static_assert(activateAllWindows == NSApplicationActivateAllWindows);

// The one observer of the wake notification on the workspace's own notification centre (the
// default centre never carries it).
struct MacWorkspace::Registration {
    id<NSObject> token = nil;
};

MacWorkspace::MacWorkspace()
    : observers_(std::make_shared<WakeObservers>()),
      registration_(std::make_unique<Registration>()) {
    // The block keeps the observer list alive, so a wake that is being delivered while the port
    // goes away finds it still there.
    std::shared_ptr<WakeObservers> observers = observers_;
    registration_->token = [[NSWorkspace sharedWorkspace].notificationCenter
        addObserverForName:NSWorkspaceDidWakeNotification
                    object:nil
                     queue:nil
                usingBlock:^(NSNotification*) {
                  observers->notify();
                }];
}

MacWorkspace::~MacWorkspace() {
    if (registration_->token) {
        [[NSWorkspace sharedWorkspace].notificationCenter removeObserver:registration_->token];
    }
}

std::vector<RunningApplication> MacWorkspace::runningApplications(const ClientLookup& client) {
    // Applications are found by bundle identifier here; a client named otherwise is not running.
    const auto* bundle = std::get_if<BundleIdentifier>(&client);
    if (!bundle) {
        return {};
    }
    @autoreleasepool {
        NSArray<NSRunningApplication*>* found = [NSRunningApplication
            runningApplicationsWithBundleIdentifier:toNSString(bundle->value)];
        std::vector<RunningApplication> result;
        const NSUInteger count = found.count;
        for (NSUInteger i = 0; i < count; ++i) {
            result.push_back(
                {static_cast<std::int32_t>([found objectAtIndex:i].processIdentifier)});
        }
        return result;
    }
}

std::optional<RunningApplication> MacWorkspace::runningApplication(std::int32_t pid) {
    @autoreleasepool {
        NSRunningApplication* app =
            [NSRunningApplication runningApplicationWithProcessIdentifier:static_cast<pid_t>(pid)];
        if (!app) {
            return std::nullopt;
        }
        return RunningApplication{static_cast<std::int32_t>(app.processIdentifier)};
    }
}

bool MacWorkspace::activate(const RunningApplication& app, unsigned options) {
    @autoreleasepool {
        NSRunningApplication* running = [NSRunningApplication
            runningApplicationWithProcessIdentifier:static_cast<pid_t>(app.processIdentifier)];
        if (!running) {
            return false;
        }
        const auto activationOptions = static_cast<NSApplicationActivationOptions>(options);
        if (@available(macOS 14.0, *)) {
            // Activation is a request from macOS 14 on: this application, which the user's
            // choice activated and which yielded to the client then, is named as its source.
            return [running activateFromApplication:NSRunningApplication.currentApplication
                                            options:activationOptions];
        }
        return [running activateWithOptions:activationOptions];
    }
}

void MacWorkspace::yieldActivation(const RunningApplication& app) {
    if (@available(macOS 14.0, *)) {
        @autoreleasepool {
            NSRunningApplication* target = [NSRunningApplication
                runningApplicationWithProcessIdentifier:static_cast<pid_t>(app.processIdentifier)];
            if (target) {
                [[NSApplication sharedApplication] yieldActivationToApplication:target];
            }
        }
    }
}

void MacWorkspace::activateSelfIgnoringOtherApps() {
    NSApplication* application = [NSApplication sharedApplication];
    if (@available(macOS 14.0, *)) {
        // activateIgnoringOtherApps: is deprecated from macOS 14 and its flag has no effect
        // there; activate is its replacement. The system may decline either way when the user is
        // busy elsewhere.
        [application activate];
    } else {
        [application activateIgnoringOtherApps:YES];
    }
}

bool MacWorkspace::openURL(const QUrl& url) {
    @autoreleasepool {
        NSURL* target = url.isLocalFile()
                            ? [NSURL fileURLWithPath:toNSString(url.toLocalFile()) isDirectory:NO]
                            : [NSURL URLWithString:toNSString(url.toString(QUrl::FullyEncoded))];
        if (!target) {
            return false;
        }
        return [[NSWorkspace sharedWorkspace] openURL:target];
    }
}

WakeObserverToken MacWorkspace::addWakeObserver(std::function<void()> onWake) {
    return observers_->add(std::move(onWake));
}

void MacWorkspace::removeWakeObserver(WakeObserverToken token) {
    observers_->remove(token);
}

}  // namespace nmt::platform::macos
