#include "platform/gtk/x11_time.h"

#include <gdk/gdkx.h>

namespace platform::gtk {

guint32 x11_server_time(GtkWidget* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) {
        return GDK_CURRENT_TIME;
    }
    return gdk_x11_get_server_time(gdk_window);
}

}  // namespace platform::gtk
