#include "platform/macos/MacFiles.h"

#include "platform/macos/NSStrings.h"

#import <Foundation/Foundation.h>

#include <QTimeZone>

#include <cmath>
#include <vector>

#include <sys/stat.h>

namespace nmt::platform::macos {

QString MacFiles::homeDirectory() {
    @autoreleasepool {
        return fromNSString([NSFileManager defaultManager].homeDirectoryForCurrentUser.path);
    }
}

bool MacFiles::isExecutableFile(const QString& path) {
    @autoreleasepool {
        NSFileManager* files = [NSFileManager defaultManager];
        NSString* name = toNSString(path);
        BOOL isDirectory = NO;
        return [files fileExistsAtPath:name isDirectory:&isDirectory] && !isDirectory &&
               [files isExecutableFileAtPath:name];
    }
}

std::optional<std::vector<DirectoryEntry>> MacFiles::listDirectory(
    const QString& path, const QStringList& namePrefixes) {
    @autoreleasepool {
        NSURL* folder = [NSURL fileURLWithPath:toNSString(path) isDirectory:YES];
        // No keys to prefetch: whether an entry is a folder is asked only of the names kept.
        NSArray<NSURL*>* urls = [[NSFileManager defaultManager]
              contentsOfDirectoryAtURL:folder
            includingPropertiesForKeys:[NSArray array]
                               options:NSDirectoryEnumerationSkipsSubdirectoryDescendants |
                                       NSDirectoryEnumerationSkipsHiddenFiles
                                 error:nil];
        if (!urls) {
            return std::nullopt;
        }
        std::vector<NSString*> prefixes;
        for (const QString& prefix : namePrefixes) {
            prefixes.push_back(toNSString(prefix));
        }
        std::vector<DirectoryEntry> entries;
        const NSUInteger count = urls.count;
        for (NSUInteger i = 0; i < count; ++i) {
            NSURL* url = [urls objectAtIndex:i];
            NSString* name = url.lastPathComponent;
            bool wanted = prefixes.empty();
            for (NSString* prefix : prefixes) {
                wanted = wanted || [name hasPrefix:prefix];
            }
            if (!wanted) {
                continue;
            }
            id isDirectory = nil;
            if ([url getResourceValue:&isDirectory forKey:NSURLIsDirectoryKey error:nil] &&
                static_cast<NSNumber*>(isDirectory).boolValue) {
                continue;
            }
            entries.push_back({fromNSString(name), fromNSString(url.path)});
        }
        return entries;
    }
}

std::optional<QDateTime> MacFiles::modificationDate(const QString& path) {
    @autoreleasepool {
        NSURL* url = [NSURL fileURLWithPath:toNSString(path) isDirectory:NO];
        id value = nil;
        if (![url getResourceValue:&value forKey:NSURLContentModificationDateKey error:nil] ||
            !value) {
            return std::nullopt;
        }
        const NSTimeInterval seconds = static_cast<NSDate*>(value).timeIntervalSince1970;
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000)),
                                              QTimeZone::utc());
    }
}

bool MacFiles::trashItem(const QString& path) {
    @autoreleasepool {
        // A folder is nobody's report: it stays where it is (a link is moved, not followed).
        struct stat item {};
        if (::lstat(toNSString(path).fileSystemRepresentation, &item) != 0 ||
            S_ISDIR(item.st_mode)) {
            return false;
        }
        NSURL* url = [NSURL fileURLWithPath:toNSString(path) isDirectory:NO];
        return [[NSFileManager defaultManager] trashItemAtURL:url resultingItemURL:nil error:nil];
    }
}

}  // namespace nmt::platform::macos
