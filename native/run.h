// The program's composition root: the core's set-up, teardown and requests
// wired to the desktop shell.
#pragma once

#include <span>
#include <string_view>

namespace app {

// Reads the options in `args` (without the program name), then builds and
// runs the application or hands the request to the running one; returns the
// process's exit status.
int run(std::span<const std::string_view> args);

}  // namespace app
