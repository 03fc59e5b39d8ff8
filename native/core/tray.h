// The tray icon's menu and click handling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/handle.h"
#include "core/notify.h"

namespace tray {

// Builds the tray with labels in `language` (the start-up language).
// nullptr when the tray cannot be created. Main thread only.
std::unique_ptr<platform::Tray> build(AppHandle& app, const std::string& language);

// Pauses every reminder until `until` (epoch seconds; 0: until resumed), or
// resumes them, showing it in the menu. Main thread only.
void pause(AppHandle& app, platform::Tray& tray, std::int64_t until);
void resume(AppHandle& app, platform::Tray& tray);

// A menu item was chosen; unknown ids are ignored. Main thread only.
void on_menu(AppHandle& app, platform::Tray& tray, const std::string& id);

}  // namespace tray
