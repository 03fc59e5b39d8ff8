#include "core/store.h"

#include <optional>
#include <string>
#include <system_error>

#include "identity/identity.h"
#include "platform/posix/files.h"

namespace store {

namespace fs = std::filesystem;

namespace {

// The settings folder is named after the product.
constexpr const char* kFolder = identity::kProductName;
constexpr const char* kFile = "settings.json";

// Values earlier versions wrote, mapped to their current form. Returns
// whether anything changed.
bool repair(models::Settings& s) {
    bool changed = false;
    for (models::Reminder& r : s.reminders) {
        if (r.style != "image") {
            r.style = "image";
            changed = true;
        }
    }
    if (s.title_color == "#6b4423" || s.title_color == "#805b3d" || s.title_color == "#6e4f36") {
        s.title_color = models::default_title_color();
        changed = true;
    }
    static const std::pair<const char*, const char*> kLegacyThemes[] = {
        {"pink", "strawberry"}, {"blue", "berry"}, {"green", "melon"}, {"yellow", "lemon"}};
    for (const auto& [legacy, current] : kLegacyThemes) {
        if (s.theme == legacy) {
            s.theme = current;
            changed = true;
            break;
        }
    }
    return changed;
}

// The UI language a damaged document still names, if one can be made out.
std::optional<std::string> language_named_in(std::string_view text) {
    std::size_t at = 0;
    while ((at = text.find("\"language\"", at)) != std::string_view::npos) {
        at += 10;
        std::size_t value = text.find_first_not_of(" \t\r\n", at);
        if (value == std::string_view::npos || text[value] != ':') {
            continue;
        }
        value = text.find_first_not_of(" \t\r\n", value + 1);
        for (const char* language : {"ko", "en"}) {
            if (value != std::string_view::npos &&
                text.substr(value).starts_with("\"" + std::string(language) + "\"")) {
                return language;
            }
        }
    }
    return std::nullopt;
}

// A settings file kept as a symlink (dotfile managers) stays one: the new
// document replaces its target.
fs::path written_path(const fs::path& path) {
    std::error_code ec;
    fs::path target = fs::is_symlink(path, ec) ? fs::canonical(path, ec) : path;
    return ec ? path : target;
}

}  // namespace

fs::path settings_file(const fs::path& config_base) {
    std::error_code ec;
    fs::path base = config_base.empty() ? fs::temp_directory_path(ec) : config_base;
    fs::path dir = base / kFolder;
    fs::create_directories(dir, ec);
    return dir / kFile;
}

Loaded load(const fs::path& config_base, const std::string& fallback_language) {
    fs::path path = settings_file(config_base);
    std::error_code ec;
    if (!fs::exists(path, ec) && !ec) {
        models::Settings defaults = models::Settings::make_default();
        save(config_base, defaults);
        return {defaults, {}};
    }
    std::optional<std::string> text = files::read_regular(path);
    if (!text) {
        // Present but unreadable (permissions, I/O error): keep it untouched
        // and run on the defaults.
        return {models::Settings::make_default(), {}};
    }
    models::Result<models::Settings> parsed = models::parse_settings(*text);
    if (!parsed) {
        models::Settings defaults = models::Settings::make_default();
        defaults.language = language_named_in(*text).value_or(fallback_language);
        // A link is moved aside as itself: what it points to stays as it is.
        // Once the damaged file is safe, the defaults take its place.
        fs::path kept = files::keep_damaged(path);
        if (kept.empty()) {
            return {defaults, path};
        }
        save(config_base, defaults);
        return {defaults, kept};
    }
    models::Settings settings = *std::move(parsed);
    if (repair(settings)) {
        save(config_base, settings);
    }
    return {settings, {}};
}

void remove_leftovers(const fs::path& config_base) {
    const fs::path path = settings_file(config_base);
    files::remove_temporaries(path.parent_path(),
                              [](std::string_view name) { return name == kFile; });
    const fs::path target = written_path(path);
    if (target != path) {
        const std::string target_name = target.filename().string();
        files::remove_temporaries(target.parent_path(),
                                  [&](std::string_view name) { return name == target_name; });
    }
}

std::error_code save(const fs::path& config_base, const models::Settings& settings) {
    fs::path path = settings_file(config_base);
    std::string text;
    try {
        text = models::settings_to_file_text(settings);
    } catch (const nlohmann::json::exception&) {
        return std::make_error_code(std::errc::illegal_byte_sequence);
    }
    std::error_code why;
    files::replace(written_path(path), text, &why);
    return why;
}

}  // namespace store
