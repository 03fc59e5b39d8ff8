#include "platform/bridge/bridge.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>

#include "json_reader/json_reader.h"
#include "platform/assets/assets.h"

namespace platform::bridge {

const assets::Table& page_scripts();

namespace {

using nlohmann::json;

const std::string* string_member(const json& message, const char* key) {
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::optional<double> number_member(const json& message, const char* key) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
        return std::nullopt;
    }
    return it->get<double>();
}

// The window object's methods, by the names the page calls them.
const std::pair<std::string_view, Action> kActions[] = {
    {"show", Action::show},
    {"hide", Action::hide},
    {"close", Action::close},
    {"minimize", Action::minimize},
    {"startDragging", Action::start_dragging},
    {"setSize", Action::set_size},
    {"setPosition", Action::set_position},
    {"setAlwaysOnTop", Action::set_always_on_top},
    {"setInputRegion", Action::set_input_region},
    {"innerSize", Action::inner_size},
    {"scaleFactor", Action::scale_factor},
};

// Far beyond any screen; keeps the pixel arithmetic in range.
constexpr double kMaxCoordinate = 1e6;
constexpr std::size_t kMaxRegionRects = 64;

// A page's rectangle {x, y, width, height}, grown to whole pixels.
std::optional<Rect> read_rect(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto x = number_member(value, "x");
    const auto y = number_member(value, "y");
    const auto width = number_member(value, "width");
    const auto height = number_member(value, "height");
    const auto in_range = [](std::optional<double> v) {
        return v && std::abs(*v) <= kMaxCoordinate;
    };
    if (!in_range(x) || !in_range(y) || !in_range(width) || !in_range(height) || *width < 0 ||
        *height < 0) {
        return std::nullopt;
    }
    const double left = std::floor(*x);
    const double top = std::floor(*y);
    return Rect{static_cast<int>(left), static_cast<int>(top),
                static_cast<int>(std::ceil(*x + *width) - left),
                static_cast<int>(std::ceil(*y + *height) - top)};
}

result::Result<std::optional<std::vector<Rect>>> read_region(const json& message) {
    const auto it = message.find("rects");
    if (it != message.end() && it->is_null()) {
        return std::optional<std::vector<Rect>>{};
    }
    if (it == message.end() || !it->is_array() || it->size() > kMaxRegionRects) {
        return result::fail("setInputRegion needs null or a list of up to 64 rectangles");
    }
    std::vector<Rect> rects;
    for (const json& value : *it) {
        const auto rect = read_rect(value);
        if (!rect) {
            return result::fail(
                "setInputRegion needs rectangles with an x, a y, a width and a height");
        }
        rects.push_back(*rect);
    }
    return std::optional<std::vector<Rect>>{std::move(rects)};
}

result::Result<Message> parse_window_call(const json& message) {
    const std::string* name = string_member(message, "action");
    const auto found =
        std::find_if(std::begin(kActions), std::end(kActions),
                     [&](const auto& entry) { return name != nullptr && entry.first == *name; });
    if (found == std::end(kActions)) {
        return result::fail("unknown window operation");
    }
    WindowCall call{found->second};
    switch (call.action) {
        case Action::set_size: {
            const auto width = number_member(message, "width");
            const auto height = number_member(message, "height");
            if (!width || !height || *width < 0 || *height < 0) {
                return result::fail("setSize needs a LogicalSize with a width and a height");
            }
            call.x = *width;
            call.y = *height;
            break;
        }
        case Action::set_position: {
            const auto x = number_member(message, "x");
            const auto y = number_member(message, "y");
            if (!x || !y) {
                return result::fail("setPosition needs a LogicalPosition with an x and a y");
            }
            call.x = *x;
            call.y = *y;
            break;
        }
        case Action::set_input_region: {
            auto region = read_region(message);
            if (!region) {
                return result::fail(region.error());
            }
            call.region = *std::move(region);
            break;
        }
        case Action::set_always_on_top: {
            const auto it = message.find("value");
            if (it == message.end() || !it->is_boolean()) {
                return result::fail("setAlwaysOnTop needs a boolean");
            }
            call.on_top = it->get<bool>();
            break;
        }
        default:
            break;
    }
    return Message{call};
}

}  // namespace

std::vector<std::string_view> window_methods() {
    std::vector<std::string_view> out;
    for (const auto& [name, action] : kActions) {
        out.push_back(name);
    }
    return out;
}

namespace {

constexpr std::string_view kArgs = "/args";

bool inside_args(const std::string& pointer) {
    return pointer.starts_with(kArgs) && pointer.size() > kArgs.size() &&
           pointer[kArgs.size()] == '/';
}

// Whether the strict reader found nothing wrong but inside a call's arguments.
bool sound_outside_args(const json_reader::Document& doc) {
    return (doc.too_deep.empty() || inside_args(doc.too_deep)) &&
           std::all_of(doc.repeated_keys.begin(), doc.repeated_keys.end(), inside_args);
}

std::string unreadable_arguments(const std::string& command, const std::string& why) {
    return "command " + command + ": unreadable arguments: " + why;
}

result::Result<Message> parse_command_call(json_reader::Document doc, std::size_t bytes) {
    const std::string* name = string_member(doc.value, "name");
    const auto args = doc.value.find("args");
    if (!name || args == doc.value.end() || !sound_outside_args(doc)) {
        return result::fail("malformed command call");
    }
    if (!doc.too_deep.empty()) {
        return result::fail(unreadable_arguments(*name, json_reader::too_deep_error(doc, kArgs)));
    }
    if (!doc.repeated_keys.empty()) {
        const std::string& key = *doc.repeated_keys.begin();
        return result::fail(unreadable_arguments(
            *name, json_reader::display_path(key.substr(kArgs.size())) + ": key repeated"));
    }
    return Message{CommandCall{*name, std::move(*args), bytes}};
}

}  // namespace

result::Result<Message> parse(std::string_view text) {
    result::Result<json_reader::Document> doc = json_reader::parse(text);
    if (!doc || !doc->value.is_object()) {
        return result::fail("malformed bridge message");
    }
    const json& message = doc->value;
    const std::string* op = string_member(message, "op");
    if (op && *op == "invoke") {
        return parse_command_call(*std::move(doc), text.size());
    }
    if (!doc->too_deep.empty() || !doc->repeated_keys.empty()) {
        return result::fail("malformed bridge message");
    }
    if (op && *op == "emit") {
        const std::string* event = string_member(message, "event");
        const std::string* payload = string_member(message, "payload");
        if (!event || !payload || !json::accept(*payload)) {
            return result::fail("malformed event");
        }
        return Message{Emit{*event, *payload}};
    }
    if (op && *op == "window") {
        return parse_window_call(message);
    }
    return result::fail("malformed bridge message");
}

namespace {

void carry_out(const WindowCall& call, Page& page, const std::shared_ptr<Reply>& reply) {
    switch (call.action) {
        case Action::inner_size: {
            const auto [width, height] = page.logical_size();
            const int scale = page.scale();
            reply->resolve(json{{"width", width * scale}, {"height", height * scale}}.dump());
            return;
        }
        case Action::scale_factor:
            reply->resolve(std::to_string(page.scale()));
            return;
        case Action::show:
            page.show_from_page();
            break;
        case Action::hide:
            page.hide();
            break;
        case Action::minimize:
            page.minimize();
            break;
        case Action::start_dragging:
            page.start_dragging();
            break;
        case Action::set_size:
            page.set_size(call.x, call.y);
            break;
        case Action::set_position:
            page.set_position(call.x, call.y);
            break;
        case Action::set_always_on_top:
            page.set_always_on_top(call.on_top);
            break;
        case Action::set_input_region:
            page.set_input_region(call.region);
            break;
        case Action::close:
            // Answered first: closing destroys the page that waits.
            reply->resolve("null");
            page.close();
            return;
    }
    reply->resolve("null");
}

}  // namespace

void deliver(std::string_view text, Page& page, std::shared_ptr<Reply> reply) {
    result::Result<Message> parsed = parse(text);
    if (!parsed) {
        reply->reject(parsed.error());
        return;
    }
    Message& message = *parsed;
    if (auto* invoke = std::get_if<CommandCall>(&message)) {
        page.run_command(std::move(*invoke), std::move(reply));
    } else if (const auto* emit = std::get_if<Emit>(&message)) {
        reply->resolve("null");
        page.emit(emit->event, emit->payload);
    } else {
        carry_out(std::get<WindowCall>(message), page, reply);
    }
}

std::string start_script(std::string_view label, std::string_view init_script) {
    const assets::Table& scripts = page_scripts();
    const assets::Entry* entry = scripts.find("/shell_object.js");
    const std::optional<std::string> shell_object = entry ? scripts.read(*entry) : std::nullopt;
    // The shell object script is one function expression taking the label.
    std::string script = shell_object.value_or("(function () {})");
    script += "(" + json(std::string(label)).dump(-1, ' ', false, json::error_handler_t::replace) +
              ");\n";
    script += init_script;
    return script;
}

std::optional<std::string> dispatch_script(std::string_view event, std::string_view json_payload) {
    if (!json::accept(json_payload)) {
        return std::nullopt;
    }
    return "window.__BLINKER__ && window.__BLINKER__.__dispatch(" +
           json(std::string(event)).dump(-1, ' ', false, json::error_handler_t::replace) + ", " +
           std::string(json_payload) + ");";
}

}  // namespace platform::bridge
