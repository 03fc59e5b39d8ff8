// The theme container: a theme document scrambled with a SHA-256 keystream and
// sealed with a keyed SHA-256 tag.
//
// Layout: magic "BS2" 0x01 (4 bytes) | nonce (12) | tag (32) | body (rest).
// tag = SHA-256(key || nonce || body); body byte j is the document byte j XOR
// byte j % 32 of SHA-256(key || nonce || le64(j / 32)).
//
// All functions are pure apart from the random source and thread-safe. They
// throw std::runtime_error only when GLib cannot compute a digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace crypto {

inline constexpr std::array<std::uint8_t, 4> theme_magic{0x42, 0x53, 0x32, 0x01};
inline constexpr std::size_t theme_header_size = 48;

using ThemeNonce = std::array<std::uint8_t, 12>;
using ThemeTag = std::array<std::uint8_t, 32>;

// The complete container for `text` under a fresh random nonce. If the random
// source fails, the nonce stays all zero and the export still proceeds.
std::vector<std::uint8_t> theme_encrypt(std::string_view text);

// The document text of a container, or of plain input (anything not starting
// with the magic) returned as it is. Refused, saying which, when a container
// is shorter than the header, its tag does not match, or the text is not
// valid UTF-8.
result::Result<std::string> theme_decrypt(std::span<const std::uint8_t> bytes);

ThemeTag theme_tag(const ThemeNonce& nonce, std::span<const std::uint8_t> body);

// XORs the keystream for `nonce`, from keystream byte 0, over `buffer`.
// Scrambling and unscrambling are the same operation.
void theme_xor(const ThemeNonce& nonce, std::span<std::uint8_t> buffer);

}  // namespace crypto
