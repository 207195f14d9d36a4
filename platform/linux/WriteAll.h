#pragma once

// Writes the whole of `bytes` to `fd`, again after a signal or a short write; false on an error.

#include <QByteArray>

namespace nmt::platform {

bool writeAll(int fd, const QByteArray& bytes);

}  // namespace nmt::platform
