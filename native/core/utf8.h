// Strict UTF-8 validation.
#pragma once

#include <string_view>

namespace utf8 {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no
// truncated sequences, no overlong forms, no surrogates (U+D800..U+DFFF) and
// nothing above U+10FFFF. Thread-safe.
bool is_valid(std::string_view text);

}  // namespace utf8
