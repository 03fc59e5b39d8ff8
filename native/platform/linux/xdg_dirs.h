// Per-user base directories by the XDG Base Directory rules.
#pragma once

#include <filesystem>

namespace platform::xdg {

// $XDG_CONFIG_HOME when it is absolute, else ~/.config. Empty when no home
// directory can be found.
std::filesystem::path config_home();

// $XDG_DATA_HOME when it is absolute, else ~/.local/share. Empty when no home
// directory can be found.
std::filesystem::path data_home();

// $XDG_RUNTIME_DIR when it is absolute, else the cache home ($XDG_CACHE_HOME
// or ~/.cache), as GLib does: it belongs to the user, so unlike a fixed name
// in /tmp nobody else can create it first. Empty when neither is known.
std::filesystem::path runtime_dir();

}  // namespace platform::xdg
