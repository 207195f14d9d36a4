// A fault the Darwin check must catch: BOOL is bool on arm64 but signed char on x86_64, so a
// bool* passed for a BOOL* builds for ARM Macs only.
#import <Foundation/Foundation.h>

bool isFolder(NSString* path) {
    bool folder = false;
    return [[NSFileManager defaultManager] fileExistsAtPath:path isDirectory:&folder] && folder;
}
