// theme_images::save: the text after the first comma is stored exactly when it
// is canonical base64, as bg-<FNV-1a 64 hex>.<ext> in the theme-images
// folder with the decoded bytes; anything else stores nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base64.h"
#include "core/fnv1a.h"
#include "core/theme_images.h"
#include "fuzz_check.h"
#include "fuzz_temp_dir.h"
#include "identity/identity.h"
#include "platform/posix/files.h"

namespace {

std::string encode_base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (n > 1)
            group |= std::uint32_t{bytes[i + 1]} << 8;
        if (n > 2)
            group |= bytes[i + 2];
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += n > 1 ? kAlphabet[group >> 6 & 63] : '=';
        out += n > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path data_home = fuzz_temp_dir() / "data";
    const std::filesystem::path folder = data_home / identity::kAppId / "theme-images";

    const auto stored = theme_images::save(data_home, url);
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos) {
        FUZZ_CHECK(!stored);
        return 0;
    }
    const auto decoded = base64::decode(url.substr(comma + 1));
    FUZZ_CHECK(stored.ok() == decoded.ok());
    if (!stored) {
        return 0;
    }
    FUZZ_CHECK(encode_base64(*decoded) == url.substr(comma + 1));

    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx",
                  static_cast<unsigned long long>(fnv1a::hash64(*decoded)));
    const std::string name = stored->filename().string();
    FUZZ_CHECK(stored->parent_path() == folder);
    FUZZ_CHECK(name.starts_with("bg-" + std::string(hex) + "."));
    const std::string extension = name.substr(name.rfind('.') + 1);
    FUZZ_CHECK(extension == "png" || extension == "gif" || extension == "jpg" ||
               extension == "webp");
    const auto content = files::read_regular(*stored);
    FUZZ_CHECK(content && *content == std::string(decoded->begin(), decoded->end()));

    std::error_code ec;
    std::filesystem::remove_all(data_home, ec);
    return 0;
}
