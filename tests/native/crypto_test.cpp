#include "core/crypto.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using crypto::ThemeNonce;

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

Bytes from_hex(const char* text) {
    long length = 0;
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> buffer(
        OPENSSL_hexstr2buf(text, &length), [](unsigned char* p) { OPENSSL_free(p); });
    if (!buffer)
        throw std::invalid_argument(text);
    return Bytes(buffer.get(), buffer.get() + length);
}

// The key as the build defines it, decoded here independently of crypto.cpp.
const Bytes& theme_key() {
    static const Bytes key = from_hex(BLINKER_THEME_KEY);
    return key;
}

Bytes sha256(const Bytes& message) {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(message.data(), message.size(), digest.data());
    return digest;
}

Bytes keystream_block(const ThemeNonce& nonce, std::uint64_t index) {
    Bytes message = theme_key();
    message.insert(message.end(), nonce.begin(), nonce.end());
    for (int k = 0; k < 8; ++k) {
        message.push_back(static_cast<std::uint8_t>(index >> (8 * k)));
    }
    return sha256(message);
}

ThemeNonce nonce_of(const Bytes& container) {
    ThemeNonce nonce{};
    std::copy_n(container.begin() + 4, nonce.size(), nonce.begin());
    return nonce;
}

Bytes assemble(const ThemeNonce& nonce, const crypto::ThemeTag& tag, const Bytes& body) {
    Bytes out(crypto::theme_magic.begin(), crypto::theme_magic.end());
    out.insert(out.end(), nonce.begin(), nonce.end());
    out.insert(out.end(), tag.begin(), tag.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The text a container opens to; nullopt when it is refused.
std::optional<std::string> decrypted(std::span<const std::uint8_t> bytes) {
    result::Result<std::string> text = crypto::theme_decrypt(bytes);
    return text ? std::optional(*std::move(text)) : std::nullopt;
}

const std::string kDocument =
    R"({"_blinker":"theme","v":1,"theme":"mint","bodyFont":"Gaegu","uiSize":"m","note":"테마"})";

TEST(ThemeContainer, LayoutAndRoundTrip) {
    for (const std::string& text :
         {std::string(), std::string("{}"), kDocument, std::string(1000, 'x')}) {
        SCOPED_TRACE(text.size());
        const Bytes container = crypto::theme_encrypt(text);
        ASSERT_EQ(container.size(), text.size() + 48);
        EXPECT_EQ(hex(std::span(container).first(4)), "42533201");

        const ThemeNonce nonce = nonce_of(container);
        const Bytes body(container.begin() + 48, container.end());
        Bytes sealed = theme_key();
        sealed.insert(sealed.end(), nonce.begin(), nonce.end());
        sealed.insert(sealed.end(), body.begin(), body.end());
        EXPECT_EQ(hex(std::span(container).subspan(16, 32)), hex(sha256(sealed)));
        if (!text.empty()) {
            EXPECT_NE(body, bytes_of(text));
        }
        EXPECT_EQ(decrypted(container), text);
    }
}

TEST(ThemeContainer, TwoExportsDifferInNonceTagAndBody) {
    const Bytes a = crypto::theme_encrypt(kDocument);
    const Bytes b = crypto::theme_encrypt(kDocument);
    EXPECT_NE(hex(std::span(a).subspan(4, 12)), hex(std::span(b).subspan(4, 12)));
    EXPECT_NE(hex(std::span(a).subspan(16, 32)), hex(std::span(b).subspan(16, 32)));
    EXPECT_NE(hex(std::span(a).subspan(48)), hex(std::span(b).subspan(48)));
}

TEST(ThemeContainer, EverySingleBitFlipFromOffsetFourIsRefused) {
    Bytes container = crypto::theme_encrypt(kDocument);
    for (std::size_t offset = 4; offset < container.size(); ++offset) {
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<std::uint8_t>(1u << bit);
            container[offset] ^= mask;
            EXPECT_EQ(decrypted(container), std::nullopt) << "offset " << offset << " bit " << bit;
            container[offset] ^= mask;
        }
        ASSERT_EQ(decrypted(container), kDocument) << "restored offset " << offset;
    }
}

TEST(ThemeContainer, HeaderLengthBoundary) {
    Bytes short_one(crypto::theme_magic.begin(), crypto::theme_magic.end());
    short_one.resize(47);
    EXPECT_EQ(decrypted(short_one), std::nullopt);

    const ThemeNonce nonce{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
    const Bytes empty = assemble(nonce, crypto::theme_tag(nonce, {}), {});
    ASSERT_EQ(empty.size(), 48u);
    EXPECT_EQ(decrypted(empty), "");

    Bytes wrong_tag = empty;
    wrong_tag[47] ^= 0x80;
    EXPECT_EQ(decrypted(wrong_tag), std::nullopt);
}

TEST(ThemeContainer, InputWithoutMagicIsPlainText) {
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"", ""},
        {"BS2", "BS2"},  // shorter than the magic, even though it starts like it
        {"BS", "BS"},
        {kDocument, kDocument},
        {std::string("BS2\x02 other version", 17), std::string("BS2\x02 other version", 17)},
        {"{\"theme\":\"\xff\"}", std::nullopt},
        {"{\"theme\":\"\xc0\xaf\"}", std::nullopt},
        {"BS\xff", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(bytes_of(c.input)));
        EXPECT_EQ(decrypted(bytes_of(c.input)), c.expected);
    }
}

TEST(ThemeContainer, BodyThatIsNotUtf8IsRefusedDespiteAValidTag) {
    const ThemeNonce nonce{};
    Bytes body{'o', 'k', 0xED, 0xA0, 0x80};  // an encoded surrogate
    crypto::theme_xor(nonce, body);
    EXPECT_EQ(decrypted(assemble(nonce, crypto::theme_tag(nonce, body), body)), std::nullopt);
}

TEST(ThemeContainer, ARefusalSaysWhatIsWrong) {
    const ThemeNonce nonce{};
    const Bytes body = bytes_of("{}");
    Bytes short_one(crypto::theme_magic.begin(), crypto::theme_magic.end());
    short_one.resize(47);
    Bytes garbled{'o', 'k', 0xED, 0xA0, 0x80};  // an encoded surrogate
    crypto::theme_xor(nonce, garbled);
    const std::pair<Bytes, std::string> cases[] = {
        {bytes_of("BS\xff"), "plain text that is not UTF-8"},
        {short_one, "a container shorter than its header"},
        {assemble(nonce, crypto::ThemeTag{}, body), "a container whose tag does not match"},
        {assemble(nonce, crypto::theme_tag(nonce, garbled), garbled),
         "a container whose text is not UTF-8"},
    };
    for (const auto& [bytes, reason] : cases) {
        const result::Result<std::string> text = crypto::theme_decrypt(bytes);
        ASSERT_FALSE(text) << hex(bytes);
        EXPECT_EQ(text.error(), reason) << hex(bytes);
    }
}

TEST(ThemeContainer, KeystreamBlocksMatchAnIndependentDigest) {
    const ThemeNonce nonce{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB};
    Bytes stream;
    for (std::uint64_t block = 0; block < 3; ++block) {
        const Bytes b = keystream_block(nonce, block);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    for (const std::size_t length : {1u, 31u, 32u, 33u, 64u, 70u}) {
        SCOPED_TRACE(length);
        Bytes buffer(length, 0);
        crypto::theme_xor(nonce, buffer);
        EXPECT_EQ(hex(buffer), hex(std::span(stream).first(length)));
        crypto::theme_xor(nonce, buffer);
        EXPECT_EQ(buffer, Bytes(length, 0));
    }
}

// Pins the file format and the default key: files exported by earlier builds
// must stay readable. Only meaningful for a build with the default key.
TEST(ThemeContainer, KnownAnswer) {
    const Bytes key_fingerprint =
        from_hex("06aee5ffde97ebee8700a45e19df02bdbdbf3ffe34f3babb78c50304652b546b");
    if (sha256(theme_key()) != key_fingerprint) {
        GTEST_SKIP() << "built with a theme key other than the default";
    }
    const ThemeNonce nonce{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::string text =
        R"({"_blinker":"theme","v":1,"theme":"white","uiSize":"s","bodyFont":"Gamja Flower","x":"한글"})";
    Bytes body = bytes_of(text);
    crypto::theme_xor(nonce, body);
    const crypto::ThemeTag tag = crypto::theme_tag(nonce, body);
    EXPECT_EQ(hex(body),
              "5b1ec64b300e276cdb7afaf29342e6f3bcdc5f671ce9507c4625bd088f8e22f2"
              "123bb9b163168a60c3cd195e616ddade2970567b5df8c1dcb376527fc1265163"
              "d6231db36244be208a915e002d46be3c629d9dc1b0a253380f4f895f4275");
    EXPECT_EQ(hex(tag), "bc2c5f5c0b2aa8b687ad6d30eda26711a6f4f189b9628520f66038a3fc36a640");
    EXPECT_EQ(decrypted(assemble(nonce, tag, body)), text);
}

}  // namespace
