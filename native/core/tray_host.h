// What the app does about a desktop where no tray host shows its icon: a
// start by the user opens the settings window, whose page tells how to get
// the icon; a start at login stays silent.
#pragma once

#include "core/handle.h"

namespace tray_host {

// The tray said whether a host shows its icon. Records it and tells the
// pages ("tray-shown"). The first answer that no host shows it is noted on
// stderr and, for a start by the user, opens the settings window. Main
// thread only.
void shown(AppHandle& app, bool shown);

}  // namespace tray_host
