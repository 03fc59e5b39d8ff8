// The toast window: one transparent, always-on-top "notify" window, created on
// the first toast and reused (hidden by its page, never closed) afterwards.
#pragma once

#include "core/handle.h"
#include "core/models.h"

namespace notify {

// The reminder as compact JSON, pass-through keys included; "{}" when it
// cannot be serialised.
std::string toast_payload(const models::Reminder& reminder);

// Queues render_notification with a copy of `reminder` and returns at once;
// no window work happens inside the call, even on the main thread.
// Thread-safe.
void show_notification(AppHandle& app, const models::Reminder& reminder);

// Creates or reuses the toast window for `reminder`. Main thread only.
void render_notification(AppHandle& app, const models::Reminder& reminder);

// Full mode covers the primary monitor (logical pixels); otherwise the window
// gets width x height and its page places it. Main thread only.
void position_notify(AppHandle& app, platform::Window& window, bool full, int width, int height);

}  // namespace notify
