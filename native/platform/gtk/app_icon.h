// The application icon from the packed icons, for the tray and as every
// window's default icon.
#pragma once

#include <string>

namespace platform::gtk {

// The icon as PNG bytes; empty when the packed icons lack it.
std::string app_icon_png();

// Makes `png` the default icon of the process's windows. Call after gtk_init.
void set_default_window_icon(const std::string& png);

}  // namespace platform::gtk
