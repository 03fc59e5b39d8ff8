#include "core/theme_files.h"

#include <algorithm>
#include <string_view>
#include <thread>
#include <vector>

#include "core/path_json.h"
#include "core/tr.h"
#include "platform/posix/files.h"

namespace theme_files {

namespace fs = std::filesystem;

namespace {

const platform::FileFilter kThemeFilter{"BLINKER theme", {"blinkS2"}};

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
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

ImportResult classify(std::span<const std::uint8_t> bytes) {
    const bool sealed =
        bytes.size() >= crypto::theme_magic.size() &&
        std::equal(crypto::theme_magic.begin(), crypto::theme_magic.end(), bytes.begin());
    result::Result<std::string> text = crypto::theme_decrypt(bytes);
    if (!text) {
        return ImportResult::just("invalid");
    }
    return ImportResult::with_json(sealed ? "unsigned" : "plain", *std::move(text));
}

void export_theme(AppHandle& app, const std::string& content,
                  std::shared_ptr<platform::Reply> reply) {
    app.shell.save_file(
        tr(app.state.language(), "exportTheme"), kThemeFilter, "my-theme.blinkS2",
        [reply, content](std::optional<fs::path> chosen) {
            if (!chosen) {
                return reply->resolve("false");
            }
            std::thread([reply, content, path = with_extension(*chosen)] {
                std::vector<std::uint8_t> sealed = crypto::theme_encrypt(content);
                std::string_view bytes(reinterpret_cast<const char*>(sealed.data()), sealed.size());
                reply->resolve(files::replace(path, bytes) ? path_json::to_json(path) : "false");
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
                                    files::read_regular(path, kMaxFileBytes);
                                if (!bytes) {
                                    return reply->resolve(ImportResult::just("invalid").to_json());
                                }
                                reply->resolve(classify(as_bytes(*bytes)).to_json());
                            }).detach();
                        });
}

fs::path with_extension(const fs::path& chosen) {
    if (chosen.has_extension()) {
        return chosen;
    }
    fs::path path = chosen;
    path += "." + kThemeFilter.extensions.front();
    return path;
}

}  // namespace theme_files
