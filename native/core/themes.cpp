#include "core/themes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>

#include "core/crypto.h"
#include "core/tr.h"
#include "identity/identity.h"
#include "platform/posix/files.h"

namespace themes {

namespace fs = std::filesystem;

namespace {

const platform::FileFilter kThemeFilter{"BLINKER theme", {"blinkS2"}};

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Theme pictures are named "bg-<fnv1a64 hex>.<extension>".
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

// Whether `name` is one save_theme_image gives its pictures.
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

ImportResult ImportResult::just(std::string kind) {
    return {std::move(kind), std::nullopt};
}

ImportResult ImportResult::with_json(std::string kind, std::string json) {
    return {std::move(kind), std::move(json)};
}

std::string ImportResult::to_json() const {
    nlohmann::ordered_json out{{"kind", kind}};
    if (json) {
        out["json"] = *json;
    }
    return out.dump();
}

ImportResult classify_theme_file(std::span<const std::uint8_t> bytes) {
    const bool sealed =
        bytes.size() >= crypto::theme_magic.size() &&
        std::equal(crypto::theme_magic.begin(), crypto::theme_magic.end(), bytes.begin());
    std::optional<std::string> text = crypto::theme_decrypt(bytes);
    if (!text) {
        return ImportResult::just("invalid");
    }
    return ImportResult::with_json(sealed ? "unsigned" : "plain", std::move(*text));
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + static_cast<std::size_t>(k)];
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) {
                return std::nullopt;  // data after padding
            }
            v[k] = base64_value(c);
            if (v[k] < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t n =
            (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12) |
            (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
        // Canonical form: the bits a padded group does not use must be zero.
        if ((padding == 1 && (n & 0xff) != 0) || (padding == 2 && (n & 0xffff) != 0)) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2)
            out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1)
            out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::optional<fs::path> save_theme_image(const fs::path& data_home, std::string_view data_url) {
    const std::size_t comma = data_url.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view extension = image_extension(data_url.substr(0, comma));
    std::optional<std::vector<std::uint8_t>> bytes = decode_base64(data_url.substr(comma + 1));
    if (!bytes || data_home.empty()) {
        return std::nullopt;
    }
    const fs::path dir = images_folder(data_home);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        return std::nullopt;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(fnv1a64(*bytes)));
    const fs::path path = dir / (std::string(kImagePrefix) + hex + "." + std::string(extension));
    std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!files::create_new(path, content)) {
        return std::nullopt;
    }
    return path;
}

void remove_image_leftovers(const fs::path& data_home) {
    if (!data_home.empty()) {
        files::remove_temporaries(images_folder(data_home), is_image_name);
    }
}

std::optional<platform::FileFilter> pick_filter(std::string_view kind) {
    if (kind == "font")
        return platform::FileFilter{"글씨체 (ttf/otf)", {"ttf", "otf"}};
    if (kind == "image")
        return platform::FileFilter{"이미지 / GIF", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}};
    if (kind == "sound")
        return platform::FileFilter{"소리 (wav)", {"wav"}};
    return std::nullopt;
}

std::string path_json(const fs::path& path) {
    return nlohmann::json(path.string())
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void pick_file(AppHandle& app, const std::string& kind, std::shared_ptr<platform::Reply> reply) {
    const std::string title = kind == "font"    ? "pickFont"
                              : kind == "image" ? "pickImage"
                              : kind == "sound" ? "pickSound"
                                                : "pickFile";
    app.shell.open_file(tr(app.state.language(), title), pick_filter(kind),
                        [reply](std::optional<fs::path> chosen) {
                            reply->resolve(chosen ? path_json(*chosen) : "null");
                        });
}

void export_theme(AppHandle& app, const std::string& content,
                  std::shared_ptr<platform::Reply> reply) {
    app.shell.save_file(
        tr(app.state.language(), "exportTheme"), kThemeFilter, "my-theme.blinkS2",
        [reply, content](std::optional<fs::path> chosen) {
            if (!chosen) {
                return reply->resolve("false");
            }
            std::thread([reply, content, path = with_theme_extension(*chosen)] {
                std::vector<std::uint8_t> sealed = crypto::theme_encrypt(content);
                std::string_view bytes(reinterpret_cast<const char*>(sealed.data()), sealed.size());
                reply->resolve(files::replace(path, bytes) ? path_json(path) : "false");
            }).detach();
        });
}

void import_theme(AppHandle& app, std::shared_ptr<platform::Reply> reply) {
    app.shell.open_file(tr(app.state.language(), "importTheme"), kThemeFilter,
                        [reply](std::optional<fs::path> chosen) {
                            if (!chosen) {
                                return reply->resolve(ImportResult::just("cancelled").to_json());
                            }
                            std::thread([reply, path = *chosen] {
                                std::optional<std::string> bytes =
                                    files::read_regular(path, kMaxThemeFileBytes);
                                if (!bytes) {
                                    return reply->resolve(ImportResult::just("invalid").to_json());
                                }
                                reply->resolve(classify_theme_file(as_bytes(*bytes)).to_json());
                            }).detach();
                        });
}

fs::path with_theme_extension(const fs::path& chosen) {
    if (chosen.has_extension()) {
        return chosen;
    }
    fs::path path = chosen;
    path += "." + kThemeFilter.extensions.front();
    return path;
}

}  // namespace themes
