#include "platform/macos/MacApplications.h"

#include "platform/macos/NSStrings.h"

#import <AppKit/AppKit.h>

namespace nmt::platform::macos {

static_assert(activateAllWindows == NSApplicationActivateAllWindows);

std::vector<RunningApplication> MacApplications::runningApplications(const ClientLookup& client) {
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

std::optional<RunningApplication> MacApplications::runningApplication(std::int32_t pid) {
    @autoreleasepool {
        NSRunningApplication* app =
            [NSRunningApplication runningApplicationWithProcessIdentifier:static_cast<pid_t>(pid)];
        if (!app) {
            return std::nullopt;
        }
        return RunningApplication{static_cast<std::int32_t>(app.processIdentifier)};
    }
}

bool MacApplications::activate(const RunningApplication& app, unsigned options) {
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

void MacApplications::yieldActivation(const RunningApplication& app) {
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

void MacApplications::activateSelfIgnoringOtherApps() {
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

}  // namespace nmt::platform::macos
