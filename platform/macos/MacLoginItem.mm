#include "platform/macos/MacLoginItem.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

namespace nmt::platform::macos {

bool MacLoginItem::isEnabled() {
    @autoreleasepool {
        // "Not found" until the application was first registered: not enabled either.
        return SMAppService.mainAppService.status == SMAppServiceStatusEnabled;
    }
}

bool MacLoginItem::setEnabled(bool enabled) {
    @autoreleasepool {
        SMAppService* service = SMAppService.mainAppService;
        NSError* __autoreleasing error = nil;
        if (enabled) {
            [service registerAndReturnError:&error];
            if (service.status == SMAppServiceStatusRequiresApproval) {
                [SMAppService openSystemSettingsLoginItems];
            }
        } else {
            // Fails with kSMErrorJobNotFound when it was not registered: the state is what counts.
            [service unregisterAndReturnError:&error];
        }
        return (service.status == SMAppServiceStatusEnabled) == enabled;
    }
}

}  // namespace nmt::platform::macos
