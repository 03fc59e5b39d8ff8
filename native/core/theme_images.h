// The pictures that arrive embedded in a theme, stored as files the pages can
// show.
#pragma once

#include <filesystem>
#include <string_view>

#include "result/result.h"

namespace theme_images {

// Stores the picture of a data: URL as theme-images/bg-<fnv1a hash64 hex>.<ext>
// under the application data folder; the same bytes map to the same file,
// which is written once. On a failure the error says which step failed.
result::Result<std::filesystem::path> save(const std::filesystem::path& data_home,
                                           std::string_view data_url);

// Removes the temporaries of theme pictures that a write cut short by the
// end of the process left in the theme-images folder.
void remove_leftovers(const std::filesystem::path& data_home);

}  // namespace theme_images
