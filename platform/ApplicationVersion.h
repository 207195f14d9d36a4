#pragma once

#include <QString>

#include <optional>

namespace nmt::platform {

// What the application's package says of its version: the version shown to people and the build
// number, each absent when the package does not say.
struct ApplicationVersion {
    std::optional<QString> shortVersion;
    std::optional<QString> buildVersion;
    bool operator==(const ApplicationVersion&) const = default;
};

}  // namespace nmt::platform
