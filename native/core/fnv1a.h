// The 64-bit FNV-1a hash: a cheap content name for stored theme pictures, not
// a cryptographic digest.
#pragma once

#include <cstdint>
#include <span>

namespace fnv1a {

std::uint64_t hash64(std::span<const std::uint8_t> bytes);

}  // namespace fnv1a
