// Declarations of the Foundation classes the macOS adapters use, written from Apple's
// documentation, for the compile-only check (Objective-C++ with ARC). Only the methods and
// properties the adapters call are declared.
#pragma once

#ifndef __OBJC__
#error "Foundation is for Objective-C and Objective-C++ sources"
#endif

#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>

#include <sys/types.h>

typedef bool BOOL;
#define YES __objc_yes
#define NO __objc_no
#define nil nullptr
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double NSTimeInterval;

@class NSString, NSURL, NSError, NSArray, NSDictionary;

@protocol NSObject
@end

__attribute__((objc_root_class))
@interface NSObject<NSObject>
+ (instancetype)alloc;
+ (instancetype)new;
- (instancetype)init;
@end

@interface NSString : NSObject
@property(readonly) NSUInteger length;
@end

@interface NSArray<ObjectType> : NSObject
+ (instancetype)array;
@property(readonly) NSUInteger count;
- (ObjectType)objectAtIndex:(NSUInteger)index;
@end

@interface NSDictionary<KeyType, ObjectType> : NSObject
@property(readonly) NSUInteger count;
- (ObjectType _Nullable)objectForKey:(KeyType)aKey;
@end

@interface NSDate : NSObject
@property(readonly) NSTimeInterval timeIntervalSince1970;
@end

@interface NSError : NSObject
@property(readonly, copy) NSString* localizedDescription;
@end

typedef NSString* NSURLResourceKey;
extern NSURLResourceKey const NSURLContentModificationDateKey;
extern NSURLResourceKey const NSURLIsRegularFileKey;

@interface NSURL : NSObject
+ (instancetype _Nullable)URLWithString:(NSString*)URLString;
+ (NSURL*)fileURLWithPath:(NSString*)path isDirectory:(BOOL)isDir;
- (NSURL*)URLByAppendingPathComponent:(NSString*)pathComponent isDirectory:(BOOL)isDirectory;
@property(readonly, copy) NSString* _Nullable path;
@property(readonly, copy) NSString* _Nullable lastPathComponent;
- (BOOL)getResourceValue:(id _Nullable __autoreleasing* _Nonnull)value
                  forKey:(NSURLResourceKey)key
                   error:(NSError* _Nullable __autoreleasing* _Nullable)error;
@end

typedef NSUInteger NSDirectoryEnumerationOptions;
enum : NSUInteger {
    NSDirectoryEnumerationSkipsSubdirectoryDescendants = 1UL << 0,
    NSDirectoryEnumerationSkipsPackageDescendants = 1UL << 1,
    NSDirectoryEnumerationSkipsHiddenFiles = 1UL << 2,
};

@interface NSFileManager : NSObject
@property(class, readonly, strong) NSFileManager* defaultManager;
@property(readonly, copy) NSURL* homeDirectoryForCurrentUser;
- (BOOL)fileExistsAtPath:(NSString*)path isDirectory:(BOOL* _Nullable)isDirectory;
- (BOOL)isExecutableFileAtPath:(NSString*)path;
- (NSArray<NSURL*>* _Nullable)
      contentsOfDirectoryAtURL:(NSURL*)url
    includingPropertiesForKeys:(NSArray<NSURLResourceKey>* _Nullable)keys
                       options:(NSDirectoryEnumerationOptions)mask
                         error:(NSError* _Nullable __autoreleasing* _Nullable)error;
- (BOOL)trashItemAtURL:(NSURL*)url
      resultingItemURL:(NSURL* _Nullable __autoreleasing* _Nullable)outResultingURL
                 error:(NSError* _Nullable __autoreleasing* _Nullable)error;
@end

@interface NSBundle : NSObject
@property(class, readonly, strong) NSBundle* mainBundle;
@property(readonly, copy) NSURL* _Nullable resourceURL;
@property(readonly, copy) NSDictionary<NSString*, id>* _Nullable infoDictionary;
- (id _Nullable)objectForInfoDictionaryKey:(NSString*)key;
@end

@interface NSProcessInfo : NSObject
@property(class, readonly, strong) NSProcessInfo* processInfo;
@property(readonly, copy) NSDictionary<NSString*, NSString*>* environment;
@end

#ifdef __cplusplus
extern "C" {
#endif
NSString* NSHomeDirectory(void);
NSString* NSUserName(void);
#ifdef __cplusplus
}
#endif

typedef NSString* NSNotificationName;

@interface NSNotification : NSObject
@property(readonly, copy) NSNotificationName name;
@end

@interface NSOperationQueue : NSObject
@property(class, readonly, strong) NSOperationQueue* mainQueue;
- (void)addOperationWithBlock:(void (^)(void))block;
@end

@interface NSNotificationCenter : NSObject
- (id<NSObject>)addObserverForName:(NSNotificationName _Nullable)name
                            object:(id _Nullable)obj
                             queue:(NSOperationQueue* _Nullable)queue
                        usingBlock:(void (^)(NSNotification* notification))block;
- (void)removeObserver:(id)observer;
@end

// Apple events and AppleScript (Foundation's scripting classes).
@interface NSAppleEventDescriptor : NSObject
+ (instancetype)descriptorWithBundleIdentifier:(NSString*)bundleIdentifier;
@property(readonly) const AEDesc* _Nullable aeDesc;
@property(readonly, copy) NSString* _Nullable stringValue;
@end

extern NSString* const NSAppleScriptErrorNumber;
extern NSString* const NSAppleScriptErrorMessage;

@interface NSAppleScript : NSObject
- (instancetype _Nullable)initWithSource:(NSString*)source;
- (NSAppleEventDescriptor*)executeAndReturnError:
    (NSDictionary<NSString*, id>* _Nullable __autoreleasing* _Nullable)errorInfo;
@end
