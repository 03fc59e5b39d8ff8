// Native file choosers, message boxes and yes/no boxes. None of them blocks:
// each answers later on the main thread, and several may be open at once.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace platform::gtk {

// The X window id a parent handle names ("x11:" and 1 to 8 hexadecimal
// digits, as Window::parent_handle() gives), or nullopt.
std::optional<unsigned long> x11_window_in_handle(std::string_view handle);

// The choosers stand above the window `parent_handle` names, which may live
// in another process; empty or unknown: above none.
void open_file_dialog(const std::string& title, std::optional<FileFilter> filter,
                      const std::string& parent_handle, PathCallback done);
void save_file_dialog(const std::string& title, std::optional<FileFilter> filter,
                      const std::string& proposed_name, const std::string& parent_handle,
                      PathCallback done);
// The boxes stand above `parent`, when given.
void message_box(const std::string& text, GtkWindow* parent = nullptr);
void yes_no_box(const std::string& text, std::function<void(bool)> done,
                GtkWindow* parent = nullptr);

}  // namespace platform::gtk
