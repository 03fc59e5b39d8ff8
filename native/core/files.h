// Whole-file reads and crash-safe writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// The whole file; nullopt when it does not exist or cannot be read.
std::optional<std::string> read(const std::filesystem::path& path);

// Writes `bytes` under a temporary name in the same folder, flushes it to
// disk and renames it over `path`, so a crash leaves the old or the new file.
bool replace(const std::filesystem::path& path, std::string_view bytes);

// Like replace, but only when nothing exists at `path`; an existing file is
// left untouched and counts as success.
bool create_new(const std::filesystem::path& path, std::string_view bytes);

}  // namespace files
