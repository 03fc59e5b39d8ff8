#include "platform/viewhost/window_options.h"

namespace platform::viewhost {
namespace {

using nlohmann::json;

json size_json(const std::optional<Size>& size) {
    return size ? json{{"width", size->width}, {"height", size->height}} : json(nullptr);
}

std::optional<Size> read_size(const json& value) {
    if (!value.is_object() || !value.value("width", json()).is_number_integer() ||
        !value.value("height", json()).is_number_integer()) {
        return std::nullopt;
    }
    return Size{value["width"].get<int>(), value["height"].get<int>()};
}

std::optional<int> read_coordinate(const json& value) {
    return value.is_number_integer() ? std::optional<int>(value.get<int>()) : std::nullopt;
}

result::Failure not_a(const char* key, const char* kind) {
    return result::fail(member_is_not(key, kind));
}

}  // namespace

std::string member_is_not(std::string_view key, std::string_view kind) {
    return "\"" + std::string(key) + "\" is not " + std::string(kind);
}

json to_json(const WindowOptions& o) {
    return {{"label", o.label},
            {"page", o.page},
            {"title", o.title},
            {"size", size_json(o.size)},
            {"x", o.x ? json(*o.x) : json(nullptr)},
            {"y", o.y ? json(*o.y) : json(nullptr)},
            {"centered", o.centered},
            {"min_size", size_json(o.min_size)},
            {"max_size", size_json(o.max_size)},
            {"visible", o.visible},
            {"ahead_of_need", o.ahead_of_need},
            {"shown_by_page", o.shown_by_page},
            {"transparent", o.transparent},
            {"decorations", o.decorations},
            {"resizable", o.resizable},
            {"shadow", o.shadow},
            {"always_on_top", o.always_on_top},
            {"overlay", o.overlay},
            {"focused", o.focused},
            {"skip_taskbar", o.skip_taskbar},
            {"init_script", o.init_script}};
}

result::Result<WindowOptions> window_options_from_json(const json& j) {
    if (!j.is_object()) {
        return result::fail("not an object");
    }
    WindowOptions o;
    for (auto [key, field] : {std::pair{"label", &o.label},
                              {"page", &o.page},
                              {"title", &o.title},
                              {"init_script", &o.init_script}}) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            return not_a(key, "a string");
        }
        *field = it->get<std::string>();
    }
    for (auto [key, field] : {std::pair{"centered", &o.centered},
                              {"visible", &o.visible},
                              {"ahead_of_need", &o.ahead_of_need},
                              {"shown_by_page", &o.shown_by_page},
                              {"transparent", &o.transparent},
                              {"decorations", &o.decorations},
                              {"resizable", &o.resizable},
                              {"shadow", &o.shadow},
                              {"always_on_top", &o.always_on_top},
                              {"overlay", &o.overlay},
                              {"focused", &o.focused},
                              {"skip_taskbar", &o.skip_taskbar}}) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_boolean()) {
            return not_a(key, "a boolean");
        }
        *field = it->get<bool>();
    }
    const auto size = read_size(j.value("size", json()));
    if (!size) {
        return not_a("size", "a size");
    }
    if (o.label.empty()) {
        return result::fail("\"label\" is empty");
    }
    o.size = *size;
    o.x = read_coordinate(j.value("x", json()));
    o.y = read_coordinate(j.value("y", json()));
    o.min_size = read_size(j.value("min_size", json()));
    o.max_size = read_size(j.value("max_size", json()));
    return o;
}

}  // namespace platform::viewhost
