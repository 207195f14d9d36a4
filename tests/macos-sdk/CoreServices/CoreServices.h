// Declarations of the Apple Event Manager interfaces the macOS adapters use (address descriptors
// and the automation permission), written from Apple's documentation, for the compile-only check.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef FourCharCode DescType;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;

typedef struct OpaqueAEDataStorageType* AEDataStorageType;
typedef AEDataStorageType* AEDataStorage;
struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
typedef struct AEDesc AEDesc;
typedef AEDesc AEAddressDesc;

enum {
    typeWildCard = 0x2A2A2A2A,             // '****'
    typeApplicationBundleID = 0x62756E64,  // 'bund'
};
enum {
    noErr = 0,
    errAEEventNotPermitted = -1743,
    errAEEventWouldRequireUserConsent = -1744,
    procNotFound = -600,
};

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* theAEDesc);
OSStatus AEDeterminePermissionToAutomateTarget(const AEAddressDesc* target,
                                               AEEventClass theAEEventClass, AEEventID theAEEventID,
                                               Boolean askUserIfNeeded);

#ifdef __cplusplus
}
#endif
