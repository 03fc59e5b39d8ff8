// Overlay windows on Wayland: layer-shell surfaces on the overlay layer, the
// one place a Wayland client may put a window of its own above every other,
// full-screen ones included, at a place it chooses. Main thread only.
#pragma once

#include <gtk/gtk.h>

namespace platform::wayland {

// Whether GTK runs on a Wayland display whose compositor offers layer-shell.
bool overlays_supported();

// Makes `window`, not yet realized, an overlay surface anchored to the top
// left corner of its output, taking the keyboard only when `takes_keyboard`.
void make_overlay(GtkWindow* window, bool takes_keyboard);

// Whether `window` was made an overlay.
bool is_overlay(GtkWindow* window);

// Puts an overlay at (x, y), logical pixels from its output's top left.
void place_overlay(GtkWindow* window, int x, int y);

}  // namespace platform::wayland
