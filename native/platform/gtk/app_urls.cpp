#include "platform/gtk/app_urls.h"

#include "text/hex.h"

namespace platform::gtk {
namespace {

constexpr std::string_view kOrigin = "app://localhost";
constexpr std::string_view kFilePrefix = "/file/";

using text::hex_value;

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') {
            return std::nullopt;
        }
        out += c;
    }
    return out;
}

// The path of an app://localhost address without query and fragment; nullopt
// for any other address.
std::optional<std::string_view> app_path(std::string_view uri) {
    if (!uri.starts_with(kOrigin)) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(kOrigin.size());
    if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    return rest.substr(0, rest.find_first_of("?#"));
}

}  // namespace

std::string app_page_uri(std::string_view page) {
    return std::string(kOrigin) + "/" + std::string(page);
}

bool is_navigable(std::string_view uri) {
    const auto path = app_path(uri);
    return path && !path->starts_with(kFilePrefix);
}

Route route_of(std::string_view uri) {
    const auto path = app_path(uri);
    if (!path) {
        return NoRoute{};
    }
    if (path->starts_with(kFilePrefix)) {
        auto decoded = percent_decode(path->substr(kFilePrefix.size()));
        if (!decoded) {
            return NoRoute{};
        }
        const std::size_t first = decoded->find_first_not_of('/');
        return FileRoute{"/" +
                         (first == std::string::npos ? std::string() : decoded->substr(first))};
    }
    auto decoded = percent_decode(*path);
    if (!decoded) {
        return NoRoute{};
    }
    return AssetRoute{std::move(*decoded)};
}

}  // namespace platform::gtk
