#include "platform/macos/MacAppleEvents.h"

#include "platform/macos/CFValues.h"
#include "platform/macos/NSStrings.h"

#import <AppKit/AppKit.h>
#include <CoreServices/CoreServices.h>
#import <Foundation/Foundation.h>

#include <utility>

namespace nmt::platform::macos {

// Descriptors made by createDesc until they are disposed, and the ones NSAppleEventDescriptor
// owns, one per bundle identifier, kept for the life of the port.
struct MacAppleEvents::Descriptors {
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, ::AEDesc> created;
    std::map<QString, std::pair<std::uint64_t, NSAppleEventDescriptor*>> byBundle;

    const ::AEDesc* find(std::uint64_t id) const {
        if (auto it = created.find(id); it != created.end()) {
            return &it->second;
        }
        for (const auto& [bundle, entry] : byBundle) {
            if (entry.first == id) {
                return entry.second.aeDesc;
            }
        }
        return nullptr;
    }
};

namespace {

class MacAppleScript final : public AppleScript {
public:
    explicit MacAppleScript(NSAppleScript* script) : script_(script) {}

    // Blocks until the target answers; System Events may take seconds on its first call and
    // gives up with -1712 (timeout) after two minutes.
    AppleScriptOutcome executeAndReturnError() override {
        @autoreleasepool {
            NSDictionary<NSString*, id>* error = nil;
            NSAppleEventDescriptor* result = [script_ executeAndReturnError:&error];
            if (!result) {
                AppleScriptError failure;
                if (error) {
                    if (auto info = toPropertyValue((__bridge CFTypeRef)error)) {
                        if (auto* dict = info->asDict()) {
                            failure.info = *dict;
                        }
                    }
                }
                return failure;
            }
            AppleScriptResult success;
            if (NSString* text = result.stringValue) {
                success.stringValue = fromNSString(text);
            }
            return success;
        }
    }

private:
    NSAppleScript* script_;
};

}  // namespace

MacAppleEvents::MacAppleEvents() : descriptors_(std::make_unique<Descriptors>()) {}

MacAppleEvents::~MacAppleEvents() {
    for (auto& [id, desc] : descriptors_->created) {
        AEDisposeDesc(&desc);
    }
}

std::unique_ptr<AppleScript> MacAppleEvents::createScript(const QString& source) {
    @autoreleasepool {
        NSAppleScript* script = [[NSAppleScript alloc] initWithSource:toNSString(source)];
        if (!script) {
            return nullptr;
        }
        return std::make_unique<MacAppleScript>(script);
    }
}

AECreateResult MacAppleEvents::createDesc(std::uint32_t descriptorType, const QByteArray& data) {
    ::AEDesc desc{};
    const OSErr error = AECreateDesc(static_cast<DescType>(descriptorType), data.constData(),
                                     static_cast<Size>(data.size()), &desc);
    if (error != noErr) {
        return {error, std::nullopt};
    }
    std::lock_guard lock(mutex_);
    const std::uint64_t id = descriptors_->nextId++;
    descriptors_->created.emplace(id, desc);
    return {0, AEDesc{id}};
}

std::int32_t MacAppleEvents::disposeDesc(AEDesc desc) {
    ::AEDesc owned{};
    {
        std::lock_guard lock(mutex_);
        auto it = descriptors_->created.find(desc.id);
        if (it == descriptors_->created.end()) {
            return -50;  // paramErr: not a descriptor of ours
        }
        owned = it->second;
        descriptors_->created.erase(it);
    }
    return AEDisposeDesc(&owned);
}

std::int32_t MacAppleEvents::determinePermissionToAutomateTarget(AEDesc target,
                                                                 std::uint32_t eventClass,
                                                                 std::uint32_t eventId,
                                                                 bool askUser) {
    ::AEDesc copy{};
    {
        std::lock_guard lock(mutex_);
        const ::AEDesc* found = descriptors_->find(target.id);
        if (!found) {
            return -50;  // paramErr
        }
        copy = *found;  // the storage stays with its owner; the query only reads it
    }
    // May wait for the user's answer when askUser is true.
    return AEDeterminePermissionToAutomateTarget(&copy, static_cast<AEEventClass>(eventClass),
                                                 static_cast<AEEventID>(eventId),
                                                 askUser ? true : false);
}

std::optional<AEDesc> MacAppleEvents::descriptorWithBundleIdentifier(
    const QString& bundleIdentifier) {
    std::lock_guard lock(mutex_);
    if (auto it = descriptors_->byBundle.find(bundleIdentifier);
        it != descriptors_->byBundle.end()) {
        return AEDesc{it->second.first};
    }
    @autoreleasepool {
        NSAppleEventDescriptor* descriptor =
            [NSAppleEventDescriptor descriptorWithBundleIdentifier:toNSString(bundleIdentifier)];
        if (!descriptor || !descriptor.aeDesc) {
            return std::nullopt;
        }
        const std::uint64_t id = descriptors_->nextId++;
        descriptors_->byBundle.emplace(bundleIdentifier, std::pair{id, descriptor});
        return AEDesc{id};
    }
}

bool MacAppleEvents::isTargetRunning(const QString& bundleIdentifier) {
    @autoreleasepool {
        // Until it has finished launching the target does not answer Apple events yet.
        NSArray<NSRunningApplication*>* running = [NSRunningApplication
            runningApplicationsWithBundleIdentifier:toNSString(bundleIdentifier)];
        const NSUInteger count = running.count;
        for (NSUInteger i = 0; i < count; ++i) {
            if ([running objectAtIndex:i].finishedLaunching) {
                return true;
            }
        }
        return false;
    }
}

void MacAppleEvents::launchTarget(const QString& bundleIdentifier) {
    NSString* identifier = toNSString(bundleIdentifier);
    [NSOperationQueue.mainQueue addOperationWithBlock:^{
      NSWorkspace* workspace = NSWorkspace.sharedWorkspace;
      NSURL* application = [workspace URLForApplicationWithBundleIdentifier:identifier];
      if (!application) {
          return;
      }
      NSWorkspaceOpenConfiguration* configuration = [NSWorkspaceOpenConfiguration configuration];
      configuration.activates = NO;
      // Whether it started shows in isTargetRunning.
      [workspace openApplicationAtURL:application
                        configuration:configuration
                    completionHandler:nil];
    }];
}

}  // namespace nmt::platform::macos
