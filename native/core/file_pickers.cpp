#include "core/file_pickers.h"

#include <filesystem>

#include "core/path_json.h"
#include "core/tr.h"

namespace file_pickers {

std::optional<platform::FileFilter> filter(std::string_view kind) {
    if (kind == "font")
        return platform::FileFilter{"글씨체 (ttf/otf)", {"ttf", "otf"}};
    if (kind == "image")
        return platform::FileFilter{"이미지 / GIF", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}};
    if (kind == "sound")
        return platform::FileFilter{"소리 (wav)", {"wav"}};
    return std::nullopt;
}

void pick(AppHandle& app, const std::string& kind, std::shared_ptr<platform::Reply> reply) {
    const std::string title = kind == "font"    ? "pickFont"
                              : kind == "image" ? "pickImage"
                              : kind == "sound" ? "pickSound"
                                                : "pickFile";
    app.shell.open_file(tr(app.state.language(), title), filter(kind),
                        [reply](std::optional<std::filesystem::path> chosen) {
                            reply->resolve(chosen ? path_json::to_json(*chosen) : "null");
                        });
}

}  // namespace file_pickers
