// The tray icon's menu and click handling.
#pragma once

#include <memory>
#include <string>

#include "core/handle.h"
#include "core/notify.h"

namespace tray {

// Builds the tray with labels in `language` (the start-up language).
// nullptr when the tray cannot be created. Main thread only.
std::unique_ptr<platform::Tray> build(AppHandle& app, const std::string& language);

// A menu item was chosen; unknown ids are ignored. Main thread only.
void on_menu(AppHandle& app, platform::Tray& tray, const std::string& id);

}  // namespace tray
