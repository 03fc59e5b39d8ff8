// The settings file: where it lives, reading it once at start-up (with its
// repairs and migrations) and writing it on every save.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "core/models.h"

namespace store {

// `<config_base>/VELNO-Blinker/settings.json`, creating the folder (and its
// parents) when missing; creation failures are ignored. An empty base stands
// for "undeterminable" and is replaced by the temporary directory.
std::filesystem::path settings_file(const std::filesystem::path& config_base);

struct Loaded {
    models::Settings settings;
    // Where a damaged settings file was kept (where it was, when it could not
    // be moved); empty when none was found.
    std::filesystem::path damaged_kept_at;
};

// Never fails. No file: the default document, written at once. A document
// that cannot be read as settings: kept under a name of its own beside it
// ("settings.json.damaged-" and the local date and time, never over an
// earlier one), and the defaults written in its place, in the language the
// damaged file names or else `fallback_language`; when it cannot be moved,
// it stays untouched and the defaults are used in memory only. Otherwise the
// legacy values are repaired, and saved only if any changed.
Loaded load(const std::filesystem::path& config_base, const std::string& fallback_language);

// Removes the temporaries of settings.json that a save cut short by the end
// of the process left in its folder.
void remove_leftovers(const std::filesystem::path& config_base);

// Replaces the file atomically (temporary file, flush, rename), so the file
// always holds either the old or the new document. Returns why the document
// was not written (a full disk, a read-only folder, text that cannot be
// encoded); empty when it was. A failed save leaves the old file as it was.
std::error_code save(const std::filesystem::path& config_base, const models::Settings& settings);

}  // namespace store
