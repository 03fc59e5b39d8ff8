// The X server's current time, which window managers accept as a fresh user
// action when a window is raised without one (a second launch, a tray click).
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// GDK_CURRENT_TIME when `window` is not realized on X11.
guint32 x11_server_time(GtkWidget* window);

}  // namespace platform::gtk
