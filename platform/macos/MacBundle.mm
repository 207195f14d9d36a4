#include "platform/macos/MacBundle.h"

#include "platform/macos/CFValues.h"
#include "platform/macos/NSStrings.h"

#import <Foundation/Foundation.h>

#include <QCoreApplication>
#include <QDir>

namespace nmt::platform::macos {

QString bundleScriptDirectory() {
    @autoreleasepool {
        if (NSURL* resources = [NSBundle mainBundle].resourceURL) {
            return fromNSString(
                [resources URLByAppendingPathComponent:toNSString(QStringLiteral("scripts"))
                                           isDirectory:YES]
                    .path);
        }
        return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/../Resources/scripts"));
    }
}

PropertyDict bundleInfoDictionary() {
    @autoreleasepool {
        NSDictionary<NSString*, id>* info = [NSBundle mainBundle].infoDictionary;
        if (!info) {
            return {};
        }
        const auto value = toPropertyValue((__bridge CFTypeRef)info);
        const PropertyDict* dict = value ? value->asDict() : nullptr;
        return dict ? *dict : PropertyDict{};
    }
}

}  // namespace nmt::platform::macos
