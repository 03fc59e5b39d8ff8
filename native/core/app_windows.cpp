#include "core/app_windows.h"

#include <algorithm>
#include <chrono>

#include "core/events.h"
#include "core/notify.h"
#include "core/page_window_size.h"
#include "core/toast_monitors.h"
#include "core/tr.h"
#include "core/tray.h"

namespace app_windows {

namespace {

// The settings window in logical pixels, as its page lays itself out: its
// layout width is also the smallest width, and the page keeps the height it
// stores within the same limits.
constexpr platform::Size kSettingsSize{page::HOME_BASE_W, page::HOME_DEFAULT_H};
constexpr platform::Size kSettingsMinSize{page::HOME_BASE_W, page::HOME_MIN_H};
constexpr platform::Size kSettingsMaxSize{page::HOME_MAX_W, page::HOME_MAX_H};

double number_or(const models::Json& area, const char* key, double fallback) {
    if (!area.is_object()) {
        return fallback;
    }
    auto it = area.find(key);
    return it != area.end() && it->is_number() ? it->get<double>() : fallback;
}

// Window geometry is whole pixels; an absurd number from a page must not
// overflow the conversion.
int to_pixels(double value) {
    return static_cast<int>(std::clamp(value, -100000.0, 100000.0));
}

std::string compact_or_empty_object(const models::Json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::exception&) {
        return "{}";
    }
}

// A monitor's work area in logical pixels, as the editor's page takes areas.
models::Json area_of(const platform::Monitor& monitor) {
    const toast_monitors::Area work = toast_monitors::logical(monitor.work, monitor.scale);
    return {{"x", work.x}, {"y", work.y}, {"w", work.width}, {"h", work.height}};
}

// How long the settings window may take to come on the screen before the
// tray tells it is opening: a click that starts the view host and its web
// process may take a second or more.
constexpr std::chrono::milliseconds kOpeningToldAfter{400};

void tell_opening(AppHandle& app, std::uint64_t opening) {
    if (app.settings_opening != opening || app.shell.find_window("settings") == nullptr) {
        return;
    }
    app.settings_opening_told = true;
    tray::show_now(app);
}

void settings_on_screen(AppHandle& app, std::uint64_t opening) {
    if (app.settings_opening != opening) {
        return;
    }
    app.settings_opening = 0;
    if (app.settings_opening_told) {
        app.settings_opening_told = false;
        tray::show_now(app);
    }
}

}  // namespace

void show_settings_async(AppHandle& app) {
    app.shell.post([&app] { show_settings(app); });
}

void show_settings(AppHandle& app) {
    if (platform::Window* existing = app.shell.find_window("settings")) {
        existing->show();
        existing->unminimize();
        existing->focus();
        return;
    }
    std::string language = app.state.language();
    platform::WindowOptions options;
    options.label = "settings";
    options.page = "index.html?view=settings";
    options.title = tr(language, "winTitle");
    options.size = kSettingsSize;
    options.centered = true;
    options.min_size = kSettingsMinSize;
    options.max_size = kSettingsMaxSize;
    options.visible = false;
    options.decorations = false;
    options.resizable = true;
    const std::uint64_t opening = ++app.settings_openings;
    app.settings_opening = opening;
    app.settings_opening_told = false;
    options.on_screen = [&app, opening] { settings_on_screen(app, opening); };
    if (app.shell.create_window(options) == nullptr) {
        app.settings_opening = 0;
        return;
    }
    app.shell.post_after(kOpeningToldAfter, [&app, opening] { tell_opening(app, opening); });
}

void open_pos_editor_async(AppHandle& app, const models::Reminder& reminder,
                           const models::Json& area) {
    app.shell.post([&app, reminder, area] { open_pos_editor(app, reminder, area); });
}

void open_pos_editor(AppHandle& app, const models::Reminder& reminder,
                     const models::Json& page_area) {
    // On the monitor the person works on, with every monitor to move to.
    const std::vector<platform::Monitor> monitors = app.shell.monitors();
    const std::optional<platform::Point> point = app.shell.working_point();
    const std::vector<platform::Monitor> working =
        toast_monitors::chosen(toast_monitors::Choice::working, monitors, point);
    const models::Json area = working.empty() ? page_area : area_of(working.front());
    // Where the desktop does not say, the compositor knows the monitor in use.
    const std::optional<platform::Rect> named =
        toast_monitors::names_monitors(toast_monitors::Choice::working, point) && !working.empty()
            ? std::optional(toast_monitors::logical_frame(working.front()))
            : std::nullopt;
    models::Json areas = models::Json::array();
    for (const platform::Monitor& monitor : monitors) {
        areas.push_back(area_of(monitor));
    }
    const std::string reminder_text = notify::toast_payload(reminder);
    const std::string area_text = compact_or_empty_object(area);
    const std::string monitors_text = compact_or_empty_object(areas);
    // The page then knows no monitor it is on until moved to one.
    const std::string placed_text = named || working.empty() ? "false" : "true";
    const double x = number_or(area, "x", 0);
    const double y = number_or(area, "y", 0);
    const double w = number_or(area, "w", 800);
    const double h = number_or(area, "h", 600);

    if (platform::Window* existing = app.shell.find_window("posedit")) {
        existing->set_size(w, h);
        existing->set_position(x, y);
        existing->set_monitor(named);
        app.shell.emit(std::string(events::kPoseditInit),
                       nlohmann::json("{\"reminder\":" + reminder_text + ",\"area\":" + area_text +
                                      ",\"monitors\":" + monitors_text +
                                      ",\"placedByCompositor\":" + placed_text + "}")
                           .dump());
        existing->set_always_on_top(true);
        existing->show();
        existing->focus();
        return;
    }
    platform::WindowOptions options;
    options.label = "posedit";
    options.page = "index.html?view=posedit";
    options.title = "위치 지정";
    options.size = {to_pixels(w), to_pixels(h)};
    options.x = to_pixels(x);
    options.y = to_pixels(y);
    options.transparent = true;
    options.decorations = false;
    options.resizable = false;
    options.shadow = false;
    options.always_on_top = true;
    options.overlay = true;
    options.focused = true;
    options.init_script = "window.__POSEDIT__ = { reminder: " + reminder_text +
                          ", area: " + area_text + ", monitors: " + monitors_text +
                          ", placedByCompositor: " + placed_text + " };";
    platform::Window* window = app.shell.create_window(options);
    if (window == nullptr) {
        return;
    }
    window->set_monitor(named);
    window->set_always_on_top(true);
    window->focus();
}

void pos_editor_moved(AppHandle& app, const models::Json& area) {
    platform::Window* editor = app.shell.find_window("posedit");
    if (editor == nullptr) {
        return;
    }
    for (const platform::Monitor& monitor : app.shell.monitors()) {
        if (area_of(monitor) == area) {
            editor->set_monitor(toast_monitors::logical_frame(monitor));
            return;
        }
    }
}

}  // namespace app_windows
