#include "platform/wayland/globals.h"

#include <wayland-client.h>

#include <cstdlib>

namespace platform::wayland {

std::set<std::string> compositor_globals() {
    std::set<std::string> names;
    // Without it, the library would try "wayland-0" of its own accord.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        return names;
    }
    wl_display* display = wl_display_connect(name);
    if (display == nullptr) {
        return names;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            static_cast<std::set<std::string>*>(data)->insert(interface);
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &names);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return names;
}

}  // namespace platform::wayland
