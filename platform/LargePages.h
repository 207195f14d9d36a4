#pragma once

// A hint for a large buffer that keeps growing (a long script's output): backed by large pages it
// takes a fraction of the page faults as it fills. Only a hint; the contents never change, and it
// does nothing where the platform has no such hint.

#include <cstddef>

namespace nmt::platform {

void preferLargePages(const void* data, std::size_t bytes);

}  // namespace nmt::platform
