// Declarations of the Core Graphics interfaces the macOS adapters use (geometry and the window
// list), written from Apple's documentation, for the compile-only check.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double CGFloat;  // 64-bit platforms only
struct CGSize {
    CGFloat width;
    CGFloat height;
};
typedef struct CGSize CGSize;

typedef uint32_t CGWindowID;
typedef uint32_t CGWindowListOption;
enum {
    kCGWindowListOptionAll = 0,
    kCGWindowListOptionOnScreenOnly = (1 << 0),
    kCGWindowListOptionOnScreenAboveWindow = (1 << 1),
    kCGWindowListOptionOnScreenBelowWindow = (1 << 2),
    kCGWindowListOptionIncludingWindow = (1 << 3),
    kCGWindowListExcludeDesktopElements = (1 << 4),
};
#define kCGNullWindowID ((CGWindowID)0)

CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);

#ifdef __cplusplus
}
#endif
