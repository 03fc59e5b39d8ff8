// Theme files and pictures: export and import through native dialogs, file
// picking, and storing pictures that arrive embedded in a theme.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto.h"
#include "core/handle.h"

namespace themes {

// The answer of import_theme: "cancelled", "invalid", "unsigned" (a sealed
// container that opened) or "plain" (UTF-8 text without the container magic).
struct ImportResult {
    std::string kind;
    std::optional<std::string> json;  // exactly for "unsigned" and "plain"

    static ImportResult just(std::string kind);
    static ImportResult with_json(std::string kind, std::string json);
    std::string to_json() const;  // compact; `json` omitted when absent
};

// What a chosen file's bytes import as.
ImportResult classify_theme_file(std::span<const std::uint8_t> bytes);

// RFC 4648 standard alphabet with canonical padding; nullopt otherwise.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes);

// Stores the picture of a data: URL as theme-images/bg-<fnv1a64 hex>.<ext>
// under the application data folder; the same bytes map to the same file,
// which is written once. nullopt on any failure.
std::optional<std::filesystem::path> save_theme_image(const std::filesystem::path& data_home,
                                                      std::string_view data_url);

// Removes the temporaries of theme pictures that a write cut short by the
// end of the process left in the theme-images folder.
void remove_image_leftovers(const std::filesystem::path& data_home);

// The dialog filter for pick_file's `kind` (exact match), if any.
std::optional<platform::FileFilter> pick_filter(std::string_view kind);

// The largest theme file import_theme reads: the largest document
// export_theme takes (16 MiB) in its container. Anything larger, and anything
// that is not a regular file (a FIFO, a device), imports as "invalid".
inline constexpr std::size_t kMaxThemeFileBytes = 16 * 1024 * 1024 + crypto::theme_header_size;

// The dialog commands, with choosers titled in the UI language. Each answers
// `reply` once the dialog has been answered, never blocking the caller
// (export_theme with the path it wrote, or false); the theme file is read or written on
// a thread of its own, which answers. Main thread only.
void pick_file(AppHandle& app, const std::string& kind, std::shared_ptr<platform::Reply> reply);
void export_theme(AppHandle& app, const std::string& content,
                  std::shared_ptr<platform::Reply> reply);
void import_theme(AppHandle& app, std::shared_ptr<platform::Reply> reply);

// The path export_theme writes for a chosen one: ".blinkS2" added to a name
// without an extension, so the import dialog's filter shows the file.
std::filesystem::path with_theme_extension(const std::filesystem::path& chosen);

// A path as a JSON string; bytes that are not UTF-8 become U+FFFD.
std::string path_json(const std::filesystem::path& path);

}  // namespace themes
