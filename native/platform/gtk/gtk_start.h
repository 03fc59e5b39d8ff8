// GTK start-up as both of the program's processes (the tray process and the
// view host) do it.
#pragma once

#include <string>

#include "result/result.h"

namespace platform::gtk {

// Prefers X11, opens the display, names the process after the program and
// makes the application icon every window's default. The icon as PNG bytes
// (empty when the packed icons lack it), or why GTK could not start, for the
// caller to tell. Call once, first.
result::Result<std::string> start_gtk();

// start_gtk() for the tray process, with GDK's OpenGL set-up skipped unless
// the user's GDK_GL asks for it. The view host it starts keeps GL.
result::Result<std::string> start_gtk_without_gl();

}  // namespace platform::gtk
