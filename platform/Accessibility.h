#pragma once

// The Accessibility interface: trust of the own process, application and window elements,
// attribute reads and actions. Shapes follow the platform's C interface closely, so that every
// answer it can give (an error code, success without a value, a value of another type) can be
// produced by a test.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace nmt::platform {

// Error codes the platform uses; any other non-zero value is possible too.
namespace ax_error {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t failure = -25200;
inline constexpr std::int32_t illegalArgument = -25201;
inline constexpr std::int32_t invalidUIElement = -25202;
inline constexpr std::int32_t cannotComplete = -25204;
inline constexpr std::int32_t attributeUnsupported = -25205;
inline constexpr std::int32_t apiDisabled = -25211;
inline constexpr std::int32_t noValue = -25212;
}  // namespace ax_error

// An element reference; only the port that made it knows what its id means. Every element the
// port hands out (from createApplication, or inside a copied value) carries the port's own
// reference in `retained`: copies share it, and the last copy to go releases it. A caller keeps an
// element exactly as long as it holds a copy.
struct AXElement {
    std::uint64_t id = 0;
    std::shared_ptr<const void> retained;
    bool operator==(const AXElement& other) const { return id == other.id; }
};

// An Accessibility value box. Type 2 holds a size; other types hold something else and cannot be
// read as a size.
inline constexpr std::int32_t axValueTypeSize = 2;
struct AXValueBox {
    std::int32_t type = axValueTypeSize;
    double width = 0;
    double height = 0;
    bool operator==(const AXValueBox&) const = default;
};

using AXValue = std::variant<QString, bool, double, AXValueBox, AXElement, std::vector<AXElement>>;

struct AXCopyResult {
    std::int32_t error = ax_error::success;
    std::optional<AXValue> value;
};

struct AXPidResult {
    std::int32_t error = ax_error::success;
    std::int32_t pid = 0;
};

class AccessibilityPort {
public:
    virtual ~AccessibilityPort() = default;

    // Never asks the user.
    virtual bool isProcessTrusted() = 0;
    // Lets the user grant the trust: where the platform has a prompt for it, the prompt (which also
    // puts this application in the settings' list) and the settings page. Returns at once; the
    // answer shows in isProcessTrusted later. Not for the main thread.
    virtual void requestAccessibilityGrant() = 0;
    // While the process is not trusted: what is missing and what to do, in words for the user,
    // as the last isProcessTrusted found it (or the last request to grant it). Empty where the
    // platform has nothing to say beyond the missing permission. Never blocks.
    virtual QString trustAdvice() { return {}; }
    virtual AXElement createApplication(std::int32_t pid) = 0;
    virtual AXCopyResult copyAttributeValue(const AXElement& element, const QString& attribute) = 0;
    virtual std::int32_t setAttributeValue(const AXElement& element, const QString& attribute,
                                           const AXValue& value) = 0;
    virtual AXPidResult getPid(const AXElement& element) = 0;
    virtual std::int32_t performAction(const AXElement& element, const QString& action) = 0;
    // The own process id (getpid).
    virtual std::int32_t ownPid() = 0;
};

// AXValueGetValue with the size type: absent unless the box holds a size.
inline std::optional<AXValueBox> sizeOf(const AXValue& value) {
    if (auto* box = std::get_if<AXValueBox>(&value); box && box->type == axValueTypeSize) {
        return *box;
    }
    return std::nullopt;
}

}  // namespace nmt::platform
