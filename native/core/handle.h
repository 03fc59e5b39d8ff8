// The application handle: what command, tray and window code reaches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/history_log.h"
#include "core/scheduler.h"
#include "core/settings_writer.h"
#include "core/state.h"
#include "core/toast_queue.h"
#include "platform/shell.h"

// Who started this instance: the user, or the login session (--autostart).
enum class Starter { user, login_session };

struct AppHandle {
    platform::Shell& shell;
    AppState& state;
    store::Writer& settings_writer;
    std::filesystem::path config_home;  // holds the settings folder
    std::filesystem::path data_home;    // holds the application data folder
    notify::ToastQueue toasts{};        // main thread only
    platform::Tray* tray = nullptr;     // once built; main thread only
    Starter starter = Starter::user;
    // Whether a tray host shows the icon, as the tray last said; unknown
    // until it first does. Main thread only.
    std::optional<bool> tray_shown = {};
    // Counts the watches kept over the toast on show: only the newest one
    // may end it. Main thread only.
    std::uint64_t toast_watch = 0;
    // The monitors the toast windows show on, in their order; main thread
    // only.
    std::vector<platform::Monitor> toast_screens = {};
    // What the last check found; main thread only.
    scheduler::Status::Kind last_check_kind = scheduler::Status::Kind::running;
    // Where events go; none when the app keeps no history (most tests).
    history::Log* history = nullptr;
    // Why due toasts wait, while they do; main thread only.
    history::Reason hold_reason = history::Reason::none;
    // The settings window's opening under way, not on the screen yet: its
    // number (0: none), how many there were, and whether the tray tells of
    // it. Main thread only.
    std::uint64_t settings_opening = 0;
    std::uint64_t settings_openings = 0;
    bool settings_opening_told = false;
};
