// Declarations of the Accessibility interfaces (HIServices) the macOS adapters use, written from
// Apple's documentation, for the compile-only check. The umbrella brings Core Graphics and the
// Apple Event Manager along, as the real one does.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>
#include <CoreServices/CoreServices.h>

CF_IMPLICIT_BRIDGING_ENABLED
CF_EXTERN_C_BEGIN

typedef CF_ENUM(int32_t, AXError) {
    kAXErrorSuccess = 0,
    kAXErrorFailure = -25200,
    kAXErrorIllegalArgument = -25201,
    kAXErrorInvalidUIElement = -25202,
    kAXErrorInvalidUIElementObserver = -25203,
    kAXErrorCannotComplete = -25204,
    kAXErrorAttributeUnsupported = -25205,
    kAXErrorActionUnsupported = -25206,
    kAXErrorNotificationUnsupported = -25207,
    kAXErrorNotImplemented = -25208,
    kAXErrorNotificationAlreadyRegistered = -25209,
    kAXErrorNotificationNotRegistered = -25210,
    kAXErrorAPIDisabled = -25211,
    kAXErrorNoValue = -25212,
    kAXErrorParameterizedAttributeUnsupported = -25213,
    kAXErrorNotEnoughPrecision = -25214,
};

typedef CF_ENUM(UInt32, AXValueType) {
    kAXValueTypeCGPoint = 1,
    kAXValueTypeCGSize = 2,
    kAXValueTypeCGRect = 3,
    kAXValueTypeCFRange = 4,
    kAXValueTypeAXError = 5,
    kAXValueTypeIllegal = 0,
};

typedef const struct CF_BRIDGED_TYPE(id) __AXUIElement* AXUIElementRef;
typedef const struct CF_BRIDGED_TYPE(id) __AXValue* AXValueRef;

// Trust. With the prompt option set, the call also adds this application to the Accessibility list
// and asks the user, without waiting for the answer.
Boolean AXIsProcessTrusted(void);
Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef _Nullable options) API_AVAILABLE(macos(10.9));
extern CFStringRef kAXTrustedCheckOptionPrompt API_AVAILABLE(macos(10.9));

CFTypeID AXUIElementGetTypeID(void);
AXUIElementRef AXUIElementCreateApplication(pid_t pid);
AXUIElementRef AXUIElementCreateSystemWide(void);
AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                      CFTypeRef _Nullable* _Nonnull CF_RETURNS_RETAINED value);
AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                     CFTypeRef value);
AXError AXUIElementGetPid(AXUIElementRef element, pid_t* pid);
AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action);
// Bounds every later call on the element; on the system-wide element it sets the global value.
// Zero returns to the global value (on the system-wide element: to the default).
AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds)
    API_AVAILABLE(macos(10.4));

CFTypeID AXValueGetTypeID(void);
AXValueRef _Nullable AXValueCreate(AXValueType theType, const void* valuePtr);
AXValueType AXValueGetType(AXValueRef value);
Boolean AXValueGetValue(AXValueRef value, AXValueType theType, void* valuePtr);

// Attribute, action and subrole names (AXAttributeConstants.h, AXActionConstants.h,
// AXRoleConstants.h).
#define kAXRoleAttribute CFSTR("AXRole")
#define kAXSubroleAttribute CFSTR("AXSubrole")
#define kAXTitleAttribute CFSTR("AXTitle")
#define kAXSizeAttribute CFSTR("AXSize")
#define kAXPositionAttribute CFSTR("AXPosition")
#define kAXWindowsAttribute CFSTR("AXWindows")
#define kAXMainAttribute CFSTR("AXMain")
#define kAXMinimizedAttribute CFSTR("AXMinimized")
#define kAXFocusedAttribute CFSTR("AXFocused")
#define kAXFocusedWindowAttribute CFSTR("AXFocusedWindow")
#define kAXMainWindowAttribute CFSTR("AXMainWindow")
#define kAXRaiseAction CFSTR("AXRaise")
#define kAXStandardWindowSubrole CFSTR("AXStandardWindow")

CF_EXTERN_C_END
CF_IMPLICIT_BRIDGING_DISABLED
