// Start-up, the set-up step and the exit rule.
#pragma once

#include <functional>
#include <memory>

#include "core/handle.h"

namespace app {

// What the set-up step creates; it lives until the process ends.
struct Running {
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppHandle> handle;
    std::unique_ptr<platform::Tray> tray;
};

// The set-up step, on the main thread before any window exists: load the
// settings, apply the login item, create the state, build the tray, then
// `start_scheduler`. False (and no scheduler) when the tray cannot be built.
bool setup(platform::Shell& shell, Running& running,
           const std::function<void(AppHandle&)>& start_scheduler);

// Starts the scheduler thread, its due reminders going to the toast window.
void start_scheduler(AppHandle& app);

// Builds and runs the application; returns the process's exit status.
int run();

}  // namespace app
