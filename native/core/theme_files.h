// Theme files: a theme exported to, and imported from, a file the user picks
// in a native dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/crypto.h"
#include "core/handle.h"

namespace theme_files {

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
ImportResult classify(std::span<const std::uint8_t> bytes);

// The largest theme file import_theme reads: the largest document
// export_theme takes (16 MiB) in its container. Anything larger, and anything
// that is not a regular file (a FIFO, a device), imports as "invalid".
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024 + crypto::theme_header_size;

// The dialog commands, with choosers titled in the UI language. Each answers
// `reply` once the dialog has been answered, never blocking the caller
// (export_theme with the path it wrote, or false); the theme file is read or written on
// a thread of its own, which answers. Main thread only.
void export_theme(AppHandle& app, const std::string& content,
                  std::shared_ptr<platform::Reply> reply);
void import_theme(AppHandle& app, std::shared_ptr<platform::Reply> reply);

// The path export_theme writes for a chosen one: ".blinkS2" added to a name
// without an extension, so the import dialog's filter shows the file.
std::filesystem::path with_extension(const std::filesystem::path& chosen);

}  // namespace theme_files
