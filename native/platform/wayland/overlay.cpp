#include "platform/wayland/overlay.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>

namespace platform::wayland {

bool overlays_supported() {
    return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()) && gtk_layer_is_supported();
}

void make_overlay(GtkWindow* window, bool takes_keyboard) {
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, "velno-blinker");
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    // Placed from the output's own corner, not pushed aside by panels: the
    // page keeps the toast on the work area itself.
    gtk_layer_set_exclusive_zone(window, -1);
    gtk_layer_set_keyboard_mode(window, takes_keyboard ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE
                                                       : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
}

bool is_overlay(GtkWindow* window) {
    return gtk_layer_is_layer_window(window);
}

void place_overlay(GtkWindow* window, int x, int y) {
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, x);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, y);
}

}  // namespace platform::wayland
