#pragma once

// How values of the platform's object model (Core Foundation types, and the Accessibility types
// built on them) become the ports' values. Written against a reader of an abstract value tree, so
// that the rules build and are tested on every platform; the macOS adapters supply the reader that
// looks at real Core Foundation objects.
//
// A reader R provides:
//   using Node = ...;                                   // cheap to copy
//   ValueKind kind(Node) const;
//   QString text(Node) const;                           // ValueKind::string
//   bool boolean(Node) const;                           // ValueKind::boolean
//   bool isReal(Node) const;                            // ValueKind::number
//   std::int64_t integer(Node) const;                   //   when it is not real
//   double real(Node) const;                            //   any number, as a real
//   std::size_t count(Node) const;                      // array or dictionary
//   Node at(Node, std::size_t) const;                   // array
//   std::vector<std::pair<Node, Node>> entries(Node) const;  // dictionary
//   std::int32_t axValueType(Node) const;               // ValueKind::axValue
//   std::optional<std::pair<double, double>> axSize(Node) const;  // when the type is the size type
//   AXElement element(Node) const;                      // ValueKind::axElement, retained

#include "platform/Accessibility.h"
#include "platform/PropertyValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace nmt::platform::macos {

enum class ValueKind { string, boolean, number, array, dictionary, axValue, axElement, other };

// What "a value of another type" is reported as: an Accessibility box that holds no size.
inline constexpr std::int32_t axValueTypeIllegal = 0;

// Property lists nest a few levels; anything deeper than this is not one.
inline constexpr int maxPropertyDepth = 32;

// A property-list value. Integers stay integers and reals stay reals; dictionary entries whose
// key is not text, and values of kinds a property list does not have, are left out.
template <class Reader>
std::optional<PropertyValue> toPropertyValue(const Reader& reader, typename Reader::Node node,
                                             int depth = 0) {
    if (depth > maxPropertyDepth) {
        return std::nullopt;
    }
    switch (reader.kind(node)) {
        case ValueKind::string:
            return PropertyValue{reader.text(node)};
        case ValueKind::boolean:
            return PropertyValue{reader.boolean(node)};
        case ValueKind::number:
            if (reader.isReal(node)) {
                return PropertyValue{reader.real(node)};
            }
            return PropertyValue{reader.integer(node)};
        case ValueKind::array: {
            PropertyList list;
            const std::size_t n = reader.count(node);
            for (std::size_t i = 0; i < n; ++i) {
                if (auto item = toPropertyValue(reader, reader.at(node, i), depth + 1)) {
                    list.push_back(std::move(*item));
                }
            }
            return PropertyValue{std::move(list)};
        }
        case ValueKind::dictionary: {
            PropertyDict dict;
            for (const auto& [key, value] : reader.entries(node)) {
                if (reader.kind(key) != ValueKind::string) {
                    continue;
                }
                if (auto item = toPropertyValue(reader, value, depth + 1)) {
                    dict.insert_or_assign(reader.text(key), std::move(*item));
                }
            }
            return PropertyValue{std::move(dict)};
        }
        case ValueKind::axValue:
        case ValueKind::axElement:
        case ValueKind::other:
            break;
    }
    return std::nullopt;
}

// An attribute value as the Accessibility port reports it: text, a boolean, a number (always as
// a real), a size box, an element, or a list that holds only elements. Anything else, a list
// with other members included, is a box of the illegal type, which no reader takes for a size.
template <class Reader>
AXValue toAXValue(const Reader& reader, typename Reader::Node node) {
    const AXValue otherType = AXValueBox{axValueTypeIllegal, 0, 0};
    switch (reader.kind(node)) {
        case ValueKind::string:
            return reader.text(node);
        case ValueKind::boolean:
            return reader.boolean(node);
        case ValueKind::number:
            return reader.real(node);
        case ValueKind::axValue: {
            const std::int32_t type = reader.axValueType(node);
            if (type != axValueTypeSize) {
                return AXValueBox{type, 0, 0};
            }
            if (auto size = reader.axSize(node)) {
                return AXValueBox{axValueTypeSize, size->first, size->second};
            }
            return otherType;
        }
        case ValueKind::axElement:
            return reader.element(node);
        case ValueKind::array: {
            std::vector<AXElement> elements;
            const std::size_t n = reader.count(node);
            elements.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const auto item = reader.at(node, i);
                if (reader.kind(item) != ValueKind::axElement) {
                    return otherType;
                }
                elements.push_back(reader.element(item));
            }
            return elements;
        }
        case ValueKind::dictionary:
        case ValueKind::other:
            break;
    }
    return otherType;
}

// The result of one attribute read: a non-zero error carries no value, and success may come
// without one.
template <class Reader>
AXCopyResult toCopyResult(const Reader& reader, std::int32_t error,
                          std::optional<typename Reader::Node> value) {
    if (error != ax_error::success) {
        return {error, std::nullopt};
    }
    if (!value) {
        return {error, std::nullopt};
    }
    return {error, toAXValue(reader, *value)};
}

}  // namespace nmt::platform::macos
