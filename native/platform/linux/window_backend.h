// How the windows are shown on this desktop session: through the X server
// (an X11 session, or XWayland), or natively on Wayland, where the toast and
// the layout editor are overlay surfaces of the layer-shell protocol.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class WindowBackend { x11, wayland };

struct SessionOffers {
    bool wayland = false;      // a Wayland compositor to connect to
    bool layer_shell = false;  // ...that offers zwlr_layer_shell_v1
    bool x11 = false;          // an X server (X11 session or XWayland)
};

struct BackendChoice {
    WindowBackend backend = WindowBackend::x11;
    // Why, for standard error; empty when the choice needs no word.
    std::string note;
};

// `requested` is "x11", "wayland" or empty (choose). By itself: native
// Wayland where the compositor offers layer-shell (KDE Plasma, sway,
// Hyprland, labwc...), else the X server, where an above window stays on top
// (GNOME's Mutter without layer-shell keeps XWayland). A request is followed
// where the session can serve it at all.
BackendChoice choose_window_backend(std::string_view requested, const SessionOffers& offers);

// The GDK_BACKEND value that makes GTK open `backend`'s display.
const char* gdk_backend_name(WindowBackend backend);

}  // namespace platform
