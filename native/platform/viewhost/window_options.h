// WindowOptions as JSON, for the create frame. Reading refuses what a
// well-behaved peer never sends instead of guessing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "result/result.h"

namespace platform::viewhost {

nlohmann::json to_json(const WindowOptions& options);

// Why a member of a view-host message is refused: "\"page\" is not a string".
std::string member_is_not(std::string_view key, std::string_view kind);

// Refused, naming the member, when one is missing or of the wrong kind, or
// the label is empty.
result::Result<WindowOptions> window_options_from_json(const nlohmann::json& json);

}  // namespace platform::viewhost
