// The system's random source.
#pragma once

#include <cstdint>
#include <span>

namespace posix {

// Fills `bytes` from the kernel's random source; false if it cannot.
// Thread-safe.
bool random_bytes(std::span<std::uint8_t> bytes);

}  // namespace posix
