#include "platform/macos/MacApplications.h"

#include "platform/macos/NSStrings.h"

#import <AppKit/AppKit.h>

namespace nmt::platform::macos {

static_assert(activateAllWindows == NSApplicationActivateAllWindows);

std::vector<RunningApplication> MacApplications::runningApplications(
    const QString& bundleIdentifier) {
    @autoreleasepool {
        NSArray<NSRunningApplication*>* found = [NSRunningApplication
            runningApplicationsWithBundleIdentifier:toNSString(bundleIdentifier)];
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
        if (@available(macOS 14.0, *)) {
            // Activation is cooperative from macOS 14: the active application (this one, just
            // activated by the user's choice) hands activation over before the other one takes
            // it.
            [[NSApplication sharedApplication] yieldActivationToApplication:running];
        }
        return [running activateWithOptions:static_cast<NSApplicationActivationOptions>(options)];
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
