#include "core/theme_images.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/fnv1a.h"
#include "identity/identity.h"
#include "platform/posix/files.h"

namespace theme_images {

namespace fs = std::filesystem;

namespace {

// Theme pictures are named "bg-<fnv1a hash64 hex>.<extension>".
constexpr std::string_view kImagePrefix = "bg-";
constexpr std::array<std::string_view, 4> kImageExtensions = {"gif", "jpg", "webp", "png"};

std::string_view image_extension(std::string_view header) {
    if (header.find("gif") != std::string_view::npos)
        return kImageExtensions[0];
    if (header.find("jpeg") != std::string_view::npos ||
        header.find("jpg") != std::string_view::npos)
        return kImageExtensions[1];
    if (header.find("webp") != std::string_view::npos)
        return kImageExtensions[2];
    return kImageExtensions[3];
}

fs::path images_folder(const fs::path& data_home) {
    return data_home / identity::kAppId / "theme-images";
}

// Whether `name` is one save gives its pictures.
bool is_image_name(std::string_view name) {
    if (!name.starts_with(kImagePrefix)) {
        return false;
    }
    name.remove_prefix(kImagePrefix.size());
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot > 16 || dot == std::string_view::npos) {
        return false;
    }
    const std::string_view hex = name.substr(0, dot);
    const std::string_view extension = name.substr(dot + 1);
    return hex.find_first_not_of("0123456789abcdef") == std::string_view::npos &&
           std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) !=
               kImageExtensions.end();
}

}  // namespace

result::Result<fs::path> save(const fs::path& data_home, std::string_view data_url) {
    const std::size_t comma = data_url.find(',');
    if (comma == std::string_view::npos) {
        return result::fail("not a data URL: no comma");
    }
    const std::string_view extension = image_extension(data_url.substr(0, comma));
    result::Result<std::vector<std::uint8_t>> bytes = base64::decode(data_url.substr(comma + 1));
    if (!bytes) {
        return result::fail("picture data: " + bytes.error());
    }
    if (data_home.empty()) {
        return result::fail("no application data folder");
    }
    const fs::path dir = images_folder(data_home);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        return result::fail(dir.string() + ": " + ec.message());
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(fnv1a::hash64(*bytes)));
    const fs::path path = dir / (std::string(kImagePrefix) + hex + "." + std::string(extension));
    std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!files::create_new(path, content)) {
        return result::fail(path.string() + ": not written");
    }
    return path;
}

void remove_leftovers(const fs::path& data_home) {
    if (!data_home.empty()) {
        files::remove_temporaries(images_folder(data_home), is_image_name);
    }
}

}  // namespace theme_images
