// The tray icon: a StatusNotifierItem on the session bus with its menu
// exported over com.canonical.dbusmenu, and an XEmbed status icon whenever no
// host of a StatusNotifierWatcher shows the item.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/shell.h"

namespace platform::gtk {

// `icon_png` holds the application icon as PNG bytes (copied; any size, the
// hosts scale it). Main thread only, after gtk_init. nullptr when the icon
// cannot be decoded or the menu cannot be built. Callbacks of `options` run on
// the main thread.
std::unique_ptr<Tray> create_tray(TrayOptions options, std::span<const std::uint8_t> icon_png);

}  // namespace platform::gtk
