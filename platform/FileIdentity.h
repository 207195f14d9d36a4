#pragma once

// Which file a path names now: a file replaced under the same name (log rotation's create mode,
// an editor's save) has another identity.

#include <QString>

#include <cstdint>
#include <optional>

namespace nmt::platform {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Absent when nothing is there or it cannot be looked at. Links are followed.
std::optional<FileIdentity> fileIdentity(const QString& path);

}  // namespace nmt::platform
