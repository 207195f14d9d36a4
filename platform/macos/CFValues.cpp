#include "platform/macos/CFValues.h"

#include "platform/macos/ValueConversion.h"

#include <ApplicationServices/ApplicationServices.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace nmt::platform::macos {
namespace {

struct CFReader {
    using Node = CFTypeRef;

    ValueKind kind(Node node) const {
        if (!node) {
            return ValueKind::other;
        }
        const CFTypeID type = CFGetTypeID(node);
        if (type == CFStringGetTypeID()) {
            return ValueKind::string;
        }
        if (type == CFBooleanGetTypeID()) {
            return ValueKind::boolean;
        }
        if (type == CFNumberGetTypeID()) {
            return ValueKind::number;
        }
        if (type == CFArrayGetTypeID()) {
            return ValueKind::array;
        }
        if (type == CFDictionaryGetTypeID()) {
            return ValueKind::dictionary;
        }
        if (type == AXValueGetTypeID()) {
            return ValueKind::axValue;
        }
        if (type == AXUIElementGetTypeID()) {
            return ValueKind::axElement;
        }
        return ValueKind::other;
    }

    QString text(Node node) const { return fromCFString(static_cast<CFStringRef>(node)); }
    bool boolean(Node node) const { return CFBooleanGetValue(static_cast<CFBooleanRef>(node)); }
    bool isReal(Node node) const { return CFNumberIsFloatType(static_cast<CFNumberRef>(node)); }
    std::int64_t integer(Node node) const {
        SInt64 value = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(node), kCFNumberSInt64Type, &value);
        return value;
    }
    double real(Node node) const {
        double value = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(node), kCFNumberDoubleType, &value);
        return value;
    }

    std::size_t count(Node node) const {
        if (CFGetTypeID(node) == CFArrayGetTypeID()) {
            return static_cast<std::size_t>(CFArrayGetCount(static_cast<CFArrayRef>(node)));
        }
        return static_cast<std::size_t>(CFDictionaryGetCount(static_cast<CFDictionaryRef>(node)));
    }
    Node at(Node node, std::size_t index) const {
        return CFArrayGetValueAtIndex(static_cast<CFArrayRef>(node), static_cast<CFIndex>(index));
    }
    std::vector<std::pair<Node, Node>> entries(Node node) const {
        const auto dict = static_cast<CFDictionaryRef>(node);
        const auto n = static_cast<std::size_t>(CFDictionaryGetCount(dict));
        std::vector<const void*> keys(n);
        std::vector<const void*> values(n);
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        std::vector<std::pair<Node, Node>> result;
        result.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            result.emplace_back(keys[i], values[i]);
        }
        return result;
    }

    std::int32_t axValueType(Node node) const {
        return static_cast<std::int32_t>(AXValueGetType(static_cast<AXValueRef>(node)));
    }
    std::optional<std::pair<double, double>> axSize(Node node) const {
        CGSize size{0, 0};
        if (!AXValueGetValue(static_cast<AXValueRef>(node), kAXValueTypeCGSize, &size)) {
            return std::nullopt;
        }
        return std::pair<double, double>{size.width, size.height};
    }
    AXElement element(Node node) const { return retainElement(node); }
};

}  // namespace

CFRef<CFStringRef> makeCFString(const QString& text) {
    return CFRef<CFStringRef>::adopt(CFStringCreateWithCharacters(
        kCFAllocatorDefault, reinterpret_cast<const UniChar*>(text.utf16()), text.size()));
}

QString fromCFString(CFStringRef text) {
    if (!text) {
        return {};
    }
    const CFIndex length = CFStringGetLength(text);
    QString result(length, Qt::Uninitialized);
    CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(result.data()));
    return result;
}

QString prefixFromCFString(CFStringRef text, qsizetype maxLength, bool& cut) {
    cut = false;
    if (!text) {
        return {};
    }
    const CFIndex length = CFStringGetLength(text);
    CFIndex kept = length;
    if (length > maxLength) {
        cut = true;
        kept = static_cast<CFIndex>(maxLength);
    }
    QString result(kept, Qt::Uninitialized);
    CFStringGetCharacters(text, CFRangeMake(0, kept), reinterpret_cast<UniChar*>(result.data()));
    if (cut && !result.isEmpty() && result.back().isHighSurrogate()) {
        result.chop(1);
    }
    return result;
}

std::optional<PropertyValue> toPropertyValue(CFTypeRef value) {
    return macos::toPropertyValue(CFReader{}, value);
}

AXValue toAXValue(CFTypeRef value) {
    return macos::toAXValue(CFReader{}, value);
}

AXCopyResult toCopyResult(std::int32_t error, CFTypeRef value) {
    return macos::toCopyResult(CFReader{}, error,
                               value ? std::optional<CFTypeRef>(value) : std::nullopt);
}

AXElement retainElement(CFTypeRef element) {
    AXUIElementSetMessagingTimeout(static_cast<AXUIElementRef>(element), axMessagingTimeoutSeconds);
    CFRetain(element);
    return AXElement{reinterpret_cast<std::uintptr_t>(element),
                     std::shared_ptr<const void>(element, [](const void* e) { CFRelease(e); })};
}

}  // namespace nmt::platform::macos
