// Base64 decoding of the pictures a theme embeds as data: URLs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace base64 {

// RFC 4648 standard alphabet with canonical padding; nullopt otherwise.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace base64
