// Base64 decoding of the pictures a theme embeds as data: URLs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace base64 {

// RFC 4648 standard alphabet with canonical padding; otherwise the error says
// what is wrong and where.
result::Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace base64
