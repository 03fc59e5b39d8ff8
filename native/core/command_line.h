// The program's options: what a launch asks for, read from its arguments.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace command_line {

// The option the login session's start passes (the autostart entry's).
inline constexpr std::string_view kAtLogin = "--autostart";

struct Request {
    enum class Kind {
        run,      // start, or hand `message` to the running instance
        version,  // print the version and exit 0
        help,     // print the usage and exit 0
        invalid,  // print `error` and exit 2
    };
    Kind kind = Kind::run;
    // What the running instance is told: "activate" (a bare launch or
    // --open: the settings window), "test", "pause", "pause <minutes>",
    // "resume", "quit", or "login" (a start at login, which finds the
    // program already running and leaves it be).
    std::string message = "activate";
    bool open_settings = false;  // --open: also when this launch starts the app
    bool needs_running = false;  // acts on a running instance only
    bool at_login = false;       // --autostart: started by the session at login
    // --backend: "x11" or "wayland" for the windows; empty to choose by the session.
    std::string window_backend;
    std::string error;
};

// `args` without the program name.
Request parse(std::span<const std::string_view> args);

// The --help text.
std::string usage(std::string_view program);

}  // namespace command_line
