#pragma once

// A property-list value as the platform hands it over (window-server dictionaries, AppleScript
// error dictionaries). Integers and reals are kept apart because the logic asks "is this an
// integer?" and "is this a number?" separately.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace nmt::platform {

struct PropertyValue;
using PropertyList = std::vector<PropertyValue>;
using PropertyDict = std::map<QString, PropertyValue>;

struct PropertyValue {
    std::variant<bool, std::int64_t, double, QString, PropertyList, PropertyDict> value;

    const PropertyList* asList() const { return std::get_if<PropertyList>(&value); }
    const PropertyDict* asDict() const { return std::get_if<PropertyDict>(&value); }
    const QString* asText() const { return std::get_if<QString>(&value); }
    // Only a value stored as an integer.
    std::optional<std::int64_t> asInteger() const;
    // An integer or a real; a boolean is not a number.
    std::optional<double> asNumber() const;

    bool operator==(const PropertyValue&) const = default;
};

inline const PropertyValue* lookup(const PropertyDict& dict, const QString& key) {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

}  // namespace nmt::platform
