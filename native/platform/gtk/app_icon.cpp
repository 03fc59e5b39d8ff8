#include "platform/gtk/app_icon.h"

#include <gtk/gtk.h>

#include "platform/assets/assets.h"

namespace platform::gtk {

std::string app_icon_png() {
    const assets::Table& icons = assets::icons();
    const assets::Entry* icon = icons.valid() ? icons.find("/128x128.png") : nullptr;
    return icon ? icons.read(*icon).value_or("") : "";
}

void set_default_window_icon(const std::string& png) {
    if (png.empty()) {
        return;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader));
    }
    g_object_unref(loader);
}

}  // namespace platform::gtk
