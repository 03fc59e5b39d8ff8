// What a Wayland compositor offers, asked over a connection of our own.
#pragma once

#include <set>
#include <string>

namespace platform::wayland {

// The interface names of the globals the compositor at WAYLAND_DISPLAY
// advertises; empty when there is none to connect to. Thread-safe.
std::set<std::string> compositor_globals();

}  // namespace platform::wayland
