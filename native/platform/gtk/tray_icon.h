// The tray icon's pictures: the application icon and its paused variant.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

namespace platform::gtk {

// The icon in `png`; nullptr when it is not a PNG.
GdkPixbuf* decode_png(std::span<const std::uint8_t> png);

// `icon` greyed, with a pause badge in its lower right corner, the same size.
GdkPixbuf* paused_variant(GdkPixbuf* icon);

}  // namespace platform::gtk
