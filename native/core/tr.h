// The few texts the native side shows itself (tray, settings window title).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// English only when `language` is exactly "en"; Korean otherwise. A key that
// is not in the table comes back unchanged.
std::string tr(std::string_view language, std::string_view key);

// tr() with "{1}", "{2}", … replaced by `values` in order.
std::string tr(std::string_view language, std::string_view key,
               std::initializer_list<std::string_view> values);
