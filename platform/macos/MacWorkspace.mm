#include "platform/macos/MacWorkspace.h"

#include "platform/macos/NSStrings.h"

#import <AppKit/AppKit.h>

namespace nmt::platform::macos {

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
