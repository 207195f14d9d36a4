// Declarations of the Apple Event Manager interfaces the macOS adapters use (descriptors and the
// automation permission), written from Apple's documentation, for the compile-only check.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

CF_EXTERN_C_BEGIN

typedef ResType DescType;
typedef FourCharCode AEKeyword;
typedef OSType AEEventClass;
typedef OSType AEEventID;

typedef struct OpaqueAEDataStorageType* AEDataStorageType;
typedef AEDataStorageType* AEDataStorage;
struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
typedef struct AEDesc AEDesc;
typedef AEDesc AEAddressDesc;
typedef AEDesc AEDescList;
typedef AEDescList AERecord;
typedef AERecord AppleEvent;

enum {
    typeWildCard = 0x2A2A2A2A,             // '****'
    typeApplicationBundleID = 0x62756E64,  // 'bund'
    typeKernelProcessID = 0x6B706964,      // 'kpid'
};
enum {
    kCoreEventClass = 0x61657674,     // 'aevt'
    kAEOpenApplication = 0x6F617070,  // 'oapp'
};

// Result codes (noErr is the C library's, in MacTypes.h).
enum {
    paramErr = -50,
    procNotFound = -600,
    errAEEventNotPermitted = -1743,
    errAEEventWouldRequireUserConsent = -1744,
};

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* theAEDesc);
// Blocks until the user has answered when askUserIfNeeded is true and consent is undetermined;
// Apple's header says not to call it on the main thread.
OSStatus AEDeterminePermissionToAutomateTarget(const AEAddressDesc* target,
                                               AEEventClass theAEEventClass, AEEventID theAEEventID,
                                               Boolean askUserIfNeeded) API_AVAILABLE(macos(10.14));

CF_EXTERN_C_END
