#include "platform/PropertyValue.h"

namespace nmt::platform {

std::optional<std::int64_t> PropertyValue::asInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    return std::nullopt;
}

std::optional<double> PropertyValue::asNumber() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    if (auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    return std::nullopt;
}

}  // namespace nmt::platform
