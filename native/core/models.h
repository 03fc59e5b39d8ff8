// The settings document: Settings, Reminder and CustomFont, with their JSON
// form, defaults and reminder ids.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/page_settings_rules.h"
#include "json_reader/json_reader.h"

namespace models {

// Free-form JSON carried through unchanged (a theme's toast layout, a
// reminder's keys this side does not know), and the readers' answer.
using json_reader::Json;
using result::Result;

struct CustomFont {
    std::string name;
    std::string path;

    bool operator==(const CustomFont&) const = default;
};

struct Reminder {
    std::string id;
    std::string name;
    bool enabled = true;
    std::string kind;
    std::int64_t interval_minutes = page::NEW_INTERVAL_MINUTES;
    std::string start_time{page::NEW_START_TIME};
    std::string end_time{page::NEW_END_TIME};
    std::vector<std::string> times;
    std::vector<std::int64_t> weekdays{0, 1, 2, 3, 4, 5, 6};
    std::string emoji{page::NEW_EMOJI};
    std::string message;
    std::string image_path;
    bool sound_on = true;
    std::string sound_path;
    std::int64_t duration_seconds = page::NEW_DURATION_SECONDS;
    std::string style = "image";
    bool dim = false;
    // Keys this side does not know (the UI's toast layout), written after `dim`
    // in byte-wise key order.
    std::map<std::string, Json> extra;

    // A fresh reminder as the UI's "new reminder" starts: a new id, the name
    // "새 알림", an interval reminder with its first fixed time ready. Its id
    // is of this side's form and its message "쉬어가요!", where the editor's
    // takes a UUID and no message.
    static Reminder make_new();

    // Fires at fixed times of the day; every other kind fires as an interval.
    bool is_daily() const { return kind == "daily"; }

    bool operator==(const Reminder&) const = default;
};

// The defaults of the settings that the store also repairs to.
std::string default_ui_size();
std::string default_body_font();
std::string default_title_color();

struct Settings {
    std::string language = "ko";
    std::string theme = "white";
    std::string body_font = default_body_font();
    std::vector<CustomFont> custom_fonts;
    std::string home_bg;
    std::string home_bg_color;
    bool home_bg_default = false;
    bool home_bg_repeat = false;
    double home_bg_scrim = 0.5;
    std::string title_color = default_title_color();
    std::string list_font_color;
    std::string list_color;
    double list_opacity = 1.0;
    std::string ui_size = default_ui_size();
    double home_height = 0.0;
    bool always_on_top = false;
    bool title_in_bar = false;
    bool autostart = false;
    bool idle_pause = true;
    std::int64_t idle_minutes = page::IDLE_MINUTES_DEFAULT;
    bool hold_when_busy = true;     // toasts wait out full screen and do-not-disturb
    bool hold_during_calls = true;  // toasts wait out calls and screen sharing
    // Where toasts appear: "working" (the monitor in use), "primary" or
    // "every"; any other stored value is kept and reads as "working".
    std::string toast_monitor = "working";
    Json toast_defaults;  // null unless a theme supplied a layout
    std::vector<Reminder> reminders;

    // The settings of a first run: the defaults above and the three
    // built-in reminders.
    static Settings make_default();

    // How long without input counts as away: the stored minutes, at least
    // the smallest the settings offer.
    std::int64_t idle_minutes_at_least() const {
        return std::max(idle_minutes, page::IDLE_MINUTES_MIN);
    }

    bool operator==(const Settings&) const = default;
};

// "r<milliseconds since the epoch>_<process-wide counter>". Thread-safe.
std::string generate_reminder_id();

// Reading: absent keys take their defaults, unknown Settings keys are dropped,
// unknown Reminder keys go to `extra`. A wrong type, a missing required key or
// a repeated named key rejects the whole document; errors name the key by its
// path, e.g. "reminders[1].kind". `at` is the JSON pointer of the record
// inside `doc` ("" for the root).
Result<Settings> settings_from_json(const json_reader::Document& doc, const std::string& at = "");
Result<Reminder> reminder_from_json(const json_reader::Document& doc, const std::string& at = "");
Result<Settings> parse_settings(std::string_view text);

// Writing keeps the document's fixed key order. These throw
// nlohmann::json::exception when a string is not valid UTF-8.
std::string settings_to_file_text(const Settings& settings);  // two-space indent
std::string settings_to_compact(const Settings& settings);
std::string reminder_to_compact(const Reminder& reminder);
nlohmann::ordered_json settings_to_json(const Settings& settings);
nlohmann::ordered_json reminder_to_json(const Reminder& reminder);

}  // namespace models
