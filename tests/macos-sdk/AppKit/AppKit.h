// Declarations of the AppKit classes the macOS adapters use (running applications, the
// workspace, the application object, the status bar and its menu), written from Apple's
// documentation, for the compile-only check.
#pragma once

#include <CoreGraphics/CoreGraphics.h>
#include <Foundation/Foundation.h>

#define NMT_SDK_MACOS(since) __attribute__((availability(macos, introduced = since)))
#define NMT_SDK_MACOS_DEPRECATED(since, until) \
    __attribute__((availability(macos, introduced = since, deprecated = until)))

typedef NSUInteger NSApplicationActivationOptions;
enum : NSUInteger {
    NSApplicationActivateAllWindows = 1 << 0,
    NSApplicationActivateIgnoringOtherApps = 1 << 1,  // no effect from macOS 14
};

@interface NSRunningApplication : NSObject
@property(class, readonly) NSRunningApplication* currentApplication;
@property(readonly) pid_t processIdentifier;
@property(readonly, copy) NSString* _Nullable bundleIdentifier;
@property(readonly, getter=isFinishedLaunching) BOOL finishedLaunching;
- (BOOL)activateWithOptions:(NSApplicationActivationOptions)options;
- (BOOL)activateFromApplication:(NSRunningApplication*)application
                        options:(NSApplicationActivationOptions)options NMT_SDK_MACOS(14.0);
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:
    (NSString*)bundleIdentifier;
+ (instancetype _Nullable)runningApplicationWithProcessIdentifier:(pid_t)pid;
@end

extern NSNotificationName const NSWorkspaceDidWakeNotification;

NMT_SDK_MACOS(10.15)
@interface NSWorkspaceOpenConfiguration : NSObject
+ (instancetype)configuration;
@property BOOL activates;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
@property(readonly, strong) NSNotificationCenter* notificationCenter;
- (BOOL)openURL:(NSURL*)url;
- (NSURL* _Nullable)URLForApplicationWithBundleIdentifier:(NSString*)bundleIdentifier;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^_Nullable)(NSRunningApplication* _Nullable app,
                                                NSError* _Nullable error))completionHandler
    NMT_SDK_MACOS(10.15);
@end

@interface NSResponder : NSObject
@end

@interface NSApplication : NSResponder
@property(class, readonly, strong) NSApplication* sharedApplication;
- (void)activateIgnoringOtherApps:(BOOL)ignoreOtherApps NMT_SDK_MACOS_DEPRECATED(10.0, 14.0);
- (void)activate NMT_SDK_MACOS(14.0);
- (void)yieldActivationToApplication:(NSRunningApplication*)application NMT_SDK_MACOS(14.0);
- (void)terminate:(id _Nullable)sender;
@end

extern NSApplication* _Nullable NSApp;

@interface NSImage : NSObject
+ (instancetype _Nullable)imageWithSystemSymbolName:(NSString*)name
                           accessibilityDescription:(NSString* _Nullable)description
    NMT_SDK_MACOS(11.0);
@end

typedef NSUInteger NSCellImagePosition;
enum : NSUInteger {
    NSNoImage = 0,
    NSImageOnly = 1,
    NSImageLeft = 2,
};

@interface NSView : NSResponder
@property(copy) NSString* _Nullable toolTip;
@end

@interface NSControl : NSView
@end

@interface NSButton : NSControl
@property(copy) NSString* title;
@property(strong) NSImage* _Nullable image;
@property NSCellImagePosition imagePosition;
@end

@interface NSStatusBarButton : NSButton
@end

typedef NSUInteger NSEventModifierFlags;
enum : NSUInteger {
    NSEventModifierFlagShift = 1 << 17,
    NSEventModifierFlagControl = 1 << 18,
    NSEventModifierFlagOption = 1 << 19,
    NSEventModifierFlagCommand = 1 << 20,
};

@interface NSMenuItem : NSObject
+ (NSMenuItem*)separatorItem;
- (instancetype)initWithTitle:(NSString*)string
                       action:(SEL _Nullable)selector
                keyEquivalent:(NSString*)charCode;
@property(weak) id _Nullable target;
@property(getter=isEnabled) BOOL enabled;
@property NSEventModifierFlags keyEquivalentModifierMask;
@end

@interface NSMenu : NSObject
- (instancetype)initWithTitle:(NSString*)title;
- (void)addItem:(NSMenuItem*)newItem;
- (void)removeAllItems;
@property BOOL autoenablesItems;
@end

@interface NSStatusItem : NSObject
@property(readonly, strong) NSStatusBarButton* _Nullable button;
@property(strong) NSMenu* _Nullable menu;
@property(getter=isVisible) BOOL visible;
@end

extern const CGFloat NSVariableStatusItemLength;

@interface NSStatusBar : NSObject
@property(class, readonly, strong) NSStatusBar* systemStatusBar;
- (NSStatusItem*)statusItemWithLength:(CGFloat)length;
- (void)removeStatusItem:(NSStatusItem*)item;
@end
