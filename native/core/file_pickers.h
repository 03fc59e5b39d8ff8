// The open dialogs a page uses to choose a font, a picture or a sound.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/handle.h"

namespace file_pickers {

// The dialog filter for pick's `kind` (exact match), if any.
std::optional<platform::FileFilter> filter(std::string_view kind);

// Opens a chooser titled in the UI language and filtered by `kind`; answers
// `reply` with the chosen path as a JSON string, or null, once it has been
// answered, never blocking the caller. Main thread only.
void pick(AppHandle& app, const std::string& kind, std::shared_ptr<platform::Reply> reply);

}  // namespace file_pickers
