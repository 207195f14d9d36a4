#pragma once

// A file's state as a reader that reads it again on change sees it: which file the path names,
// how long it is and when its content last changed, to the nanosecond. Any difference means the
// file is to be read again.

#include "platform/FileIdentity.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace nmt::platform {

struct FileStamp {
    FileIdentity identity;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch
    bool operator==(const FileStamp&) const = default;
};

// Absent when nothing is there or it cannot be looked at. Links are followed.
std::optional<FileStamp> fileStamp(const QString& path);

}  // namespace nmt::platform
