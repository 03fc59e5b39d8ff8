// The tray icon: its menu, what it says about the next reminder, and click
// handling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/handle.h"
#include "core/notify.h"
#include "core/scheduler.h"

namespace tray {

// The Test submenu lists this many reminders at most, the first first; past
// them, an entry opens the settings window with the whole list.
inline constexpr std::size_t kTestItems = 12;

// Builds the tray with labels in the settings' language and sets app.tray.
// nullptr when the tray cannot be created. Main thread only.
std::unique_ptr<platform::Tray> build(AppHandle& app);

// The tooltip for `status` in `language`: the next reminder and when, or
// that reminders are paused (until when), held or waiting for the return.
std::string status_text(const std::string& language, const scheduler::Status& status);

// Shows the status a check found in the tooltip, the icon and the
// Pause/Resume items, and keeps whether it found the user away or busy. Main
// thread only; nothing without a tray.
void show_check(AppHandle& app, const scheduler::Status& status);

// Shows the status as of now after a change between checks (a snooze, a
// save, a pause): the schedule afresh, the user's presence as the last check
// found it. Main thread only. While the settings window's opening is told of
// (app.settings_opening_told), the tooltip says it is opening instead.
void show_now(AppHandle& app);

// Relabels the menu in the current language, lists the current reminders
// under Test and shows the status as of now. Main thread only.
void refresh(AppHandle& app);

// Pauses every reminder until `until` (epoch seconds; 0: until resumed), or
// resumes them, and shows it. Main thread only.
void pause(AppHandle& app, std::int64_t until);
void resume(AppHandle& app);

// A menu item was chosen; unknown ids are ignored. Main thread only.
void on_menu(AppHandle& app, const std::string& id);

}  // namespace tray
