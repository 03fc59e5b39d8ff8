// How a file path reaches a page: as a JSON string.
#pragma once

#include <filesystem>
#include <string>

namespace path_json {

// `path` as a JSON string; bytes that are not UTF-8 become U+FFFD.
std::string to_json(const std::filesystem::path& path);

}  // namespace path_json
