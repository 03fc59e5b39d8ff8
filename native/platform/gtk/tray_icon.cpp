#include "platform/gtk/tray_icon.h"

#include <gdk/gdk.h>

#include <algorithm>

namespace platform::gtk {
namespace {

// A dark disc with two white bars, filling half the icon's shorter side.
// Only greys are used, so the paused icon holds no colour at all.
void draw_pause_badge(cairo_t* cr, int width, int height) {
    const double size = std::min(width, height) / 2.0;
    const double cx = width - size / 2;
    const double cy = height - size / 2;
    cairo_arc(cr, cx, cy, size / 2, 0, 2 * G_PI);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, size / 16);
    cairo_stroke(cr);
    const double bar_width = size * 0.16;
    const double bar_height = size * 0.46;
    const double gap = size * 0.12;
    cairo_rectangle(cr, cx - gap / 2 - bar_width, cy - bar_height / 2, bar_width, bar_height);
    cairo_rectangle(cr, cx + gap / 2, cy - bar_height / 2, bar_width, bar_height);
    cairo_fill(cr);
}

}  // namespace

GdkPixbuf* decode_png(std::span<const std::uint8_t> png) {
    if (png.empty()) {
        return nullptr;
    }
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) {
        return nullptr;
    }
    // The loader is closed even after bad data, or it leaks its decoder.
    const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    return pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

GdkPixbuf* paused_variant(GdkPixbuf* icon) {
    const int width = gdk_pixbuf_get_width(icon);
    const int height = gdk_pixbuf_get_height(icon);
    GdkPixbuf* grey = gdk_pixbuf_copy(icon);
    gdk_pixbuf_saturate_and_pixelate(icon, grey, 0.0f, FALSE);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, grey, 0, 0);
    cairo_paint(cr);
    draw_pause_badge(cr, width, height);
    cairo_destroy(cr);
    GdkPixbuf* paused = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
    cairo_surface_destroy(surface);
    g_object_unref(grey);
    return paused;
}

}  // namespace platform::gtk
