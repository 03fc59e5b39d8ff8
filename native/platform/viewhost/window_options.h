// WindowOptions as JSON, for the create frame. Reading refuses what a
// well-behaved peer never sends instead of guessing.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/shell.h"

namespace platform::viewhost {

nlohmann::json to_json(const WindowOptions& options);
std::optional<WindowOptions> window_options_from_json(const nlohmann::json& json);

}  // namespace platform::viewhost
