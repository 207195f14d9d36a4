// The system's posix_spawn, plus the Apple extension the macOS adapters use, for the
// compile-only check.
#pragma once

#include_next <spawn.h>

#ifndef POSIX_SPAWN_CLOEXEC_DEFAULT
#define POSIX_SPAWN_CLOEXEC_DEFAULT 0x4000
#endif
