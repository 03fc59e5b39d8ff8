#include "platform/x11/desktop_presence.h"

#include <cstdlib>

namespace platform::x11 {

Presence DesktopPresence::read() {
    Presence now;
    now.idle = bus_.idle();
    // Under Wayland the X server is Xwayland, which sees only the input its
    // own clients get: its idle time would grow while the user types.
    if (!now.idle && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        now.idle = x11_.idle();
    }
    now.locked = bus_.locked();
    now.fullscreen = x11_.fullscreen();
    now.do_not_disturb = bus_.do_not_disturb();
    return now;
}

}  // namespace platform::x11
