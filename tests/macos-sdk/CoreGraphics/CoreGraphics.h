// Declarations of the Core Graphics interfaces the macOS adapters use (geometry and the window
// list), written from Apple's documentation, for the compile-only check.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <stdbool.h>

CF_IMPLICIT_BRIDGING_ENABLED
CF_EXTERN_C_BEGIN

// CGFloat is double on every 64-bit platform, the only ones macOS 11 and later run on.
#if defined(__LP64__) && __LP64__
typedef double CGFloat;
#else
#error "CGFloat is declared for 64-bit targets only"
#endif

struct CGPoint {
    CGFloat x;
    CGFloat y;
};
typedef struct CGPoint CGPoint;
struct CGSize {
    CGFloat width;
    CGFloat height;
};
typedef struct CGSize CGSize;
struct CGRect {
    CGPoint origin;
    CGSize size;
};
typedef struct CGRect CGRect;

typedef uint32_t CGWindowID;
#define kCGNullWindowID ((CGWindowID)0)

typedef CF_OPTIONS(uint32_t, CGWindowListOption) {
    kCGWindowListOptionAll = 0,
    kCGWindowListOptionOnScreenOnly = (1 << 0),
    kCGWindowListOptionOnScreenAboveWindow = (1 << 1),
    kCGWindowListOptionOnScreenBelowWindow = (1 << 2),
    kCGWindowListOptionIncludingWindow = (1 << 3),
    kCGWindowListExcludeDesktopElements = (1 << 4),
};

// The keys of each window's dictionary.
CF_EXPORT const CFStringRef kCGWindowNumber;
CF_EXPORT const CFStringRef kCGWindowOwnerPID;
CF_EXPORT const CFStringRef kCGWindowOwnerName;
CF_EXPORT const CFStringRef kCGWindowName;
CF_EXPORT const CFStringRef kCGWindowLayer;
CF_EXPORT const CFStringRef kCGWindowBounds;
CF_EXPORT const CFStringRef kCGWindowIsOnscreen;

// A new array (Copy rule), or NULL when the window server cannot be reached.
CF_EXPORT CFArrayRef _Nullable CGWindowListCopyWindowInfo(CGWindowListOption option,
                                                          CGWindowID relativeToWindow)
    API_AVAILABLE(macos(10.5));

CF_EXTERN_C_END
CF_IMPLICIT_BRIDGING_DISABLED
