#include "platform/linux/window_backend.h"

namespace platform {

BackendChoice choose_window_backend(std::string_view requested, const SessionOffers& offers) {
    if (requested == "wayland") {
        if (!offers.wayland) {
            return {WindowBackend::x11, "--backend=wayland: no Wayland compositor; using X11"};
        }
        return {WindowBackend::wayland,
                offers.layer_shell
                    ? ""
                    : "--backend=wayland: the compositor has no layer-shell, so toasts are "
                      "ordinary windows it places"};
    }
    if (requested == "x11") {
        if (!offers.x11 && offers.wayland) {
            return {WindowBackend::wayland, "--backend=x11: no X server; using Wayland"};
        }
        return {WindowBackend::x11, ""};
    }
    if (offers.wayland && (offers.layer_shell || !offers.x11)) {
        return {WindowBackend::wayland, ""};
    }
    return {WindowBackend::x11, ""};
}

const char* gdk_backend_name(WindowBackend backend) {
    return backend == WindowBackend::wayland ? "wayland" : "x11";
}

}  // namespace platform
