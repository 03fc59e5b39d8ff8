// The application handle: what command, tray and window code reaches.
#pragma once

#include <filesystem>

#include "core/settings_writer.h"
#include "core/state.h"
#include "core/toast_queue.h"
#include "platform/shell.h"

struct AppHandle {
    platform::Shell& shell;
    AppState& state;
    store::Writer& settings_writer;
    std::filesystem::path config_home;  // holds the settings folder
    std::filesystem::path data_home;    // holds the application data folder
    notify::ToastQueue toasts{};        // main thread only
    platform::Tray* tray = nullptr;     // once built; main thread only
};
