#pragma once

// Apple Events and AppleScript: compiled scripts run against System Events, and the automation
// permission queries on address descriptors.

#include "platform/PropertyValue.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace nmt::platform {

// The result descriptor of a script run; its text may be absent.
struct AppleScriptResult {
    std::optional<QString> stringValue;
};

// The error dictionary of a failed run (keys such as "NSAppleScriptErrorNumber").
struct AppleScriptError {
    PropertyDict info;
};

using AppleScriptOutcome = std::variant<AppleScriptResult, AppleScriptError>;

inline const QString appleScriptErrorNumberKey = QStringLiteral("NSAppleScriptErrorNumber");

class AppleScript {
public:
    virtual ~AppleScript() = default;
    // Runs synchronously until the target answers.
    virtual AppleScriptOutcome executeAndReturnError() = 0;
};

// An address descriptor; released through disposeDesc when it was made by createDesc.
struct AEDesc {
    std::uint64_t id = 0;
    bool operator==(const AEDesc&) const = default;
};

struct AECreateResult {
    std::int32_t error = 0;
    std::optional<AEDesc> desc;  // present when error is 0
};

inline constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) |
           (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

class AppleEventsPort {
public:
    virtual ~AppleEventsPort() = default;

    // Absent when the script object cannot be created.
    virtual std::unique_ptr<AppleScript> createScript(const QString& source) = 0;

    virtual AECreateResult createDesc(std::uint32_t descriptorType, const QByteArray& data) = 0;
    virtual std::int32_t disposeDesc(AEDesc desc) = 0;
    // May put the consent question to the user when askUser is true.
    virtual std::int32_t determinePermissionToAutomateTarget(AEDesc target,
                                                             std::uint32_t eventClass,
                                                             std::uint32_t eventId,
                                                             bool askUser) = 0;
    // A descriptor owned by the platform (no dispose); absent when none could be made.
    virtual std::optional<AEDesc> descriptorWithBundleIdentifier(
        const QString& bundleIdentifier) = 0;

    // The automation permission can only be asked about a target that runs. Whether the
    // application with this bundle identifier runs and has finished launching.
    virtual bool isTargetRunning(const QString& bundleIdentifier) = 0;
    // Starts it in the background, without activating it; returns at once.
    virtual void launchTarget(const QString& bundleIdentifier) = 0;
};

}  // namespace nmt::platform
