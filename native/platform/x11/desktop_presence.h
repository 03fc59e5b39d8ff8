// The presence of an X11 desktop session: its D-Bus services first, the X
// server where they are silent. What the GTK shell answers presence() with.
#pragma once

#include "platform/linux/bus_presence.h"
#include "platform/shell.h"
#include "platform/x11/x11_presence.h"

namespace platform::x11 {

class DesktopPresence {
  public:
    // Thread-safe; with every service present it costs a few local round
    // trips, with a hung one at most a short timeout now and then.
    Presence read();

  private:
    bus::BusPresence bus_;
    X11Presence x11_;
};

}  // namespace platform::x11
