// Declarations of the ServiceManagement interface the macOS adapters use (the application as a
// login item, macOS 13 and later), written from Apple's documentation, for the compile-only
// check.
#pragma once

#include <Foundation/Foundation.h>

// NS_ENUM(NSInteger, SMAppServiceStatus), expanded.
typedef enum SMAppServiceStatus : NSInteger SMAppServiceStatus;
enum __attribute__((availability(macos, introduced = 13.0))) SMAppServiceStatus : NSInteger {
    SMAppServiceStatusNotRegistered = 0,
    SMAppServiceStatusEnabled = 1,
    SMAppServiceStatusRequiresApproval = 2,
    SMAppServiceStatusNotFound = 3,
};

__attribute__((availability(macos, introduced = 13.0)))
@interface SMAppService : NSObject
@property(class, readonly) SMAppService* mainAppService;
- (BOOL)registerAndReturnError:(NSError* _Nullable __autoreleasing* _Nullable)error;
- (BOOL)unregisterAndReturnError:(NSError* _Nullable __autoreleasing* _Nullable)error;
@property(readonly) SMAppServiceStatus status;
+ (void)openSystemSettingsLoginItems;
@end
