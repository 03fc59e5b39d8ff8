// Native file choosers, message boxes and yes/no boxes. None of them blocks:
// each answers later on the main thread, and several may be open at once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/shell.h"

namespace platform::gtk {

void open_file_dialog(const std::string& title, std::optional<FileFilter> filter,
                      PathCallback done);
void save_file_dialog(const std::string& title, std::optional<FileFilter> filter,
                      const std::string& proposed_name,
                      PathCallback done);
void message_box(const std::string& text);
void yes_no_box(const std::string& text, std::function<void(bool)> done);

}  // namespace platform::gtk
