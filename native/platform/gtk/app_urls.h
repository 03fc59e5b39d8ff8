// The application's own URL scheme: page addresses, which addresses a view may
// navigate to, and how a request address maps to a packed file or a local file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform::gtk {

inline constexpr std::string_view kAppScheme = "app";

// "index.html?view=notify" -> "app://localhost/index.html?view=notify"
std::string app_page_uri(std::string_view page);

// Views show only the application's own pages: app://localhost/ addresses
// outside the local-file route.
bool is_navigable(std::string_view uri);

struct AssetRoute {
    std::string path;  // "/index.html"
};
struct FileRoute {
    std::filesystem::path path;  // absolute
};
struct NoRoute {};
using Route = std::variant<AssetRoute, FileRoute, NoRoute>;

// app://localhost/<path> names a packed file; app://localhost/file/<percent-
// encoded absolute path> names a local file. Query and fragment are ignored.
// Bad percent escapes, NUL bytes and other hosts route nowhere.
Route route_of(std::string_view uri);

}  // namespace platform::gtk
