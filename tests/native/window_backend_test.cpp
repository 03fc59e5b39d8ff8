#include "platform/linux/window_backend.h"

#include <gtest/gtest.h>

namespace {

using platform::SessionOffers;
using platform::WindowBackend;

}  // namespace

TEST(WindowBackend, NativeWaylandWhereOverlaysCanBeMadeElseTheXServer) {
    const SessionOffers x11_session{.x11 = true};
    const SessionOffers gnome_wayland{.wayland = true, .x11 = true};
    const SessionOffers layer_shell{.wayland = true, .layer_shell = true, .x11 = true};
    const SessionOffers no_xwayland{.wayland = true, .layer_shell = true};
    const SessionOffers bare_wayland{.wayland = true};
    struct Case {
        const char* what;
        const char* requested;
        SessionOffers offers;
        WindowBackend backend;
        bool noted;
    };
    const Case cases[] = {
        {"an X11 session", "", x11_session, WindowBackend::x11, false},
        {"GNOME on Wayland keeps XWayland", "", gnome_wayland, WindowBackend::x11, false},
        {"KDE, sway, Hyprland: layer-shell", "", layer_shell, WindowBackend::wayland, false},
        {"no XWayland", "", no_xwayland, WindowBackend::wayland, false},
        {"Wayland without either: Wayland it is", "", bare_wayland, WindowBackend::wayland, false},
        {"x11 asked on a layer-shell desktop", "x11", layer_shell, WindowBackend::x11, false},
        {"x11 asked with no X server", "x11", no_xwayland, WindowBackend::wayland, true},
        {"wayland asked on GNOME", "wayland", gnome_wayland, WindowBackend::wayland, true},
        {"wayland asked on X11", "wayland", x11_session, WindowBackend::x11, true},
        {"wayland asked with layer-shell", "wayland", layer_shell, WindowBackend::wayland, false},
    };
    for (const Case& c : cases) {
        const platform::BackendChoice choice =
            platform::choose_window_backend(c.requested, c.offers);
        EXPECT_EQ(choice.backend, c.backend) << c.what;
        EXPECT_EQ(!choice.note.empty(), c.noted) << c.what << ": " << choice.note;
    }
    EXPECT_STREQ(platform::gdk_backend_name(WindowBackend::wayland), "wayland");
    EXPECT_STREQ(platform::gdk_backend_name(WindowBackend::x11), "x11");
}
