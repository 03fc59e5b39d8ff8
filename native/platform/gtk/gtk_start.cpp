#include "platform/gtk/gtk_start.h"

#include <gtk/gtk.h>

#include "identity/identity.h"
#include "platform/gtk/app_icon.h"

namespace platform::gtk {

result::Result<std::string> start_gtk() {
    // The tray process sets GDK_BACKEND to the backend it chose, which the
    // view host inherits; without it, the X server first.
    gdk_set_allowed_backends("x11,*");
    if (!gtk_init_check(nullptr, nullptr)) {
        return result::fail("cannot open the display");
    }
    // Both processes carry the program's name: the windows are the
    // application's.
    g_set_prgname(identity::kPackageName);
    g_set_application_name(identity::kProductName);
    std::string icon = app_icon_png();
    set_default_window_icon(icon);
    return icon;
}

result::Result<std::string> start_gtk_without_gl() {
    // GDK's OpenGL set-up loads the system's GL driver (tens of MiB resident,
    // with the compiler some drivers link) into a process that mostly waits
    // in the tray. A GDK_GL of the user's wins.
    if (g_getenv("GDK_GL") != nullptr) {
        return start_gtk();
    }
    g_setenv("GDK_GL", "disable", TRUE);
    result::Result<std::string> icon = start_gtk();
    // GDK has read it; the view host started from here must not inherit it.
    // Without GL the web engine composites nothing and paints a transparent
    // window by blending each update over the last frame, which leaves trails
    // of a moving toast.
    g_unsetenv("GDK_GL");
    return icon;
}

}  // namespace platform::gtk
