// The few texts the native side shows itself (tray, settings window title).
#pragma once

#include <string>
#include <string_view>

// English only when `language` is exactly "en"; Korean otherwise. A key that
// is not in the table comes back unchanged.
std::string tr(std::string_view language, std::string_view key);
