// The commands pages call: one table, read arguments in, JSON text out.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/handle.h"

namespace commands {

// Runs the command `call.name` with the argument object `call.args` and
// answers through `reply`. An unknown name, a missing or ill-typed argument,
// or a call too large for the command reject with a text naming the command
// (and the argument) and run nothing. A save_settings
// whose file could not be written rejects with the system's reason alone
// ("No space left on device"), once the writer thread has tried; the other
// commands answer before they return or from their dialog's answer. Main
// thread only.
void dispatch(AppHandle& app, platform::CommandCall call,
              const std::shared_ptr<platform::Reply>& reply);

// The names of the commands, in table order. Thread-safe.
std::vector<std::string_view> names();

// Registers the login item, which starts the program with --autostart, or
// removes it; failures are ignored. Main thread only.
void apply_autostart(platform::Shell& shell, bool enabled);

}  // namespace commands
