#include "platform/gtk/gtk_start.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "identity/identity.h"
#include "platform/gtk/app_icon.h"

namespace platform::gtk {

std::optional<std::string> start_gtk() {
    // The tray process sets GDK_BACKEND to the backend it chose, which the
    // view host inherits; without it, the X server first.
    gdk_set_allowed_backends("x11,*");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: cannot open the display\n", identity::kProductName);
        return std::nullopt;
    }
    // Both processes carry the program's name: the windows are the
    // application's.
    g_set_prgname(identity::kPackageName);
    g_set_application_name(identity::kProductName);
    std::string icon = app_icon_png();
    set_default_window_icon(icon);
    return icon;
}

}  // namespace platform::gtk
