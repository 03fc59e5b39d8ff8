#include "core/crypto.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "core/utf8.h"
#include "platform/posix/random.h"

#ifndef BLINKER_THEME_KEY
#error "BLINKER_THEME_KEY (64 hex digits) must be defined by the build"
#endif

namespace crypto {
namespace {

using Key = std::array<std::uint8_t, 32>;
static_assert(std::string_view(BLINKER_THEME_KEY).size() == 2 * Key{}.size(),
              "BLINKER_THEME_KEY must be exactly 64 hex digits");

// The key's bytes; the build checked that its text is hex digits.
const Key& theme_key() {
    static const Key key = [] {
        constexpr std::string_view hex = BLINKER_THEME_KEY;
        Key bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(g_ascii_xdigit_value(hex[2 * i]) * 16 +
                                                 g_ascii_xdigit_value(hex[2 * i + 1]));
        }
        return bytes;
    }();
    return key;
}

using Digest = std::array<std::uint8_t, 32>;

// One reusable SHA-256 context. GLib's, which the process loads anyway: a
// cryptography library of its own would stay resident all day for the rare
// theme file.
class Sha256 {
  public:
    Sha256() : ctx_(g_checksum_new(G_CHECKSUM_SHA256)) {
        if (!ctx_)
            throw std::runtime_error("SHA-256 context unavailable");
    }

    Sha256& begin() {
        g_checksum_reset(ctx_.get());
        return *this;
    }

    Sha256& add(std::span<const std::uint8_t> bytes) {
        g_checksum_update(ctx_.get(), bytes.data(), static_cast<gssize>(bytes.size()));
        return *this;
    }

    Digest finish() {
        Digest digest{};
        gsize length = digest.size();
        g_checksum_get_digest(ctx_.get(), digest.data(), &length);
        if (length != digest.size())
            throw std::runtime_error("SHA-256 failed");
        return digest;
    }

  private:
    struct Free {
        void operator()(GChecksum* ctx) const { g_checksum_free(ctx); }
    };
    std::unique_ptr<GChecksum, Free> ctx_;
};

// Compares without an early exit, so the time taken tells nothing of where a
// forged tag first differs.
bool equal_in_constant_time(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    }
    return a.size() == b.size() && difference == 0;
}

}  // namespace

ThemeTag theme_tag(const ThemeNonce& nonce, std::span<const std::uint8_t> body) {
    return Sha256().begin().add(theme_key()).add(nonce).add(body).finish();
}

void theme_xor(const ThemeNonce& nonce, std::span<std::uint8_t> buffer) {
    // key (32) | nonce (12) | block number (8, little-endian)
    std::array<std::uint8_t, 52> message{};
    const Key& key = theme_key();
    std::copy(key.begin(), key.end(), message.begin());
    std::copy(nonce.begin(), nonce.end(), message.begin() + key.size());
    const auto counter = message.begin() + key.size() + nonce.size();

    Sha256 sha;
    for (std::size_t offset = 0, block = 0; offset < buffer.size(); offset += 32, ++block) {
        for (std::size_t k = 0; k < 8; ++k) {
            counter[k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(block) >> (8 * k));
        }
        const Digest stream = sha.begin().add(message).finish();
        const std::size_t count = std::min<std::size_t>(32, buffer.size() - offset);
        for (std::size_t k = 0; k < count; ++k) {
            buffer[offset + k] ^= stream[k];
        }
    }
}

std::vector<std::uint8_t> theme_encrypt(std::string_view text) {
    ThemeNonce nonce{};
    ThemeNonce random{};
    if (posix::random_bytes(random)) {
        nonce = random;
    }

    std::vector<std::uint8_t> body(text.begin(), text.end());
    theme_xor(nonce, body);
    const ThemeTag tag = theme_tag(nonce, body);

    std::vector<std::uint8_t> out;
    out.reserve(theme_header_size + body.size());
    out.insert(out.end(), theme_magic.begin(), theme_magic.end());
    out.insert(out.end(), nonce.begin(), nonce.end());
    out.insert(out.end(), tag.begin(), tag.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

result::Result<std::string> theme_decrypt(std::span<const std::uint8_t> bytes) {
    const bool container = bytes.size() >= theme_magic.size() &&
                           std::equal(theme_magic.begin(), theme_magic.end(), bytes.begin());
    if (!container) {
        std::string text(bytes.begin(), bytes.end());
        if (!utf8::is_valid(text))
            return result::fail("plain text that is not UTF-8");
        return text;
    }
    if (bytes.size() < theme_header_size)
        return result::fail("a container shorter than its header");

    ThemeNonce nonce{};
    const auto stored_nonce = bytes.subspan(theme_magic.size(), nonce.size());
    std::copy(stored_nonce.begin(), stored_nonce.end(), nonce.begin());
    const auto stored_tag = bytes.subspan(theme_magic.size() + nonce.size(), ThemeTag{}.size());
    const auto body = bytes.subspan(theme_header_size);
    const ThemeTag tag = theme_tag(nonce, body);
    if (!equal_in_constant_time(tag, stored_tag))
        return result::fail("a container whose tag does not match");

    std::string text(body.begin(), body.end());
    theme_xor(nonce, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    if (!utf8::is_valid(text))
        return result::fail("a container whose text is not UTF-8");
    return text;
}

}  // namespace crypto
