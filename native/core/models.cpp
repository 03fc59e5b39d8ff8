#include "core/models.h"

#include <atomic>
#include <chrono>

namespace models {

namespace {

using json_reader::Document;
using json_reader::RecordReader;
using OrderedJson = nlohmann::ordered_json;

std::atomic<std::uint64_t> SEQ{1};

template <typename T>
Parsed<T> failed(std::string error) {
    return Parsed<T>{std::nullopt, std::move(error)};
}

constexpr std::string_view kReminderKeys[] = {
    "id",        "name",      "enabled", "kind",      "intervalMinutes",
    "startTime", "endTime",   "times",   "weekdays",  "emoji",
    "message",   "imagePath", "soundOn", "soundPath", "durationSeconds",
    "style",     "dim"};

bool is_reminder_key(const std::string& key) {
    for (std::string_view named : kReminderKeys) {
        if (key == named) {
            return true;
        }
    }
    return false;
}

Parsed<CustomFont> custom_font_from_json(const Document& doc, const std::string& at) {
    RecordReader r(doc, at);
    CustomFont font;
    r.require("name");
    r.require("path");
    r.read("name", font.name);
    r.read("path", font.path);
    if (!r.ok()) {
        return failed<CustomFont>(r.error());
    }
    return {std::move(font), {}};
}

}  // namespace

std::string generate_reminder_id() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    std::uint64_t seq = SEQ.fetch_add(1);
    return "r" + std::to_string(ms < 0 ? 0 : ms) + "_" + std::to_string(seq);
}

Reminder Reminder::make_new() {
    Reminder r;
    r.id = generate_reminder_id();
    r.name = "새 알림";
    r.kind = "interval";
    r.times = {"09:00"};
    r.message = "쉬어가요!";
    return r;
}

Settings Settings::make_default() {
    struct Builtin {
        const char* name;
        const char* kind;
        std::int64_t interval;
        std::vector<std::string> times;
        const char* emoji;
        const char* message;
    };
    const Builtin builtins[] = {
        {"물 마시기", "interval", 50, {"09:00"}, "💧", "물 마실 시간이에요!"},
        {"스트레칭", "interval", 90, {"09:00"}, "🧘", "자세 펴고 어깨 쫙~ 스트레칭!"},
        {"영양제·약", "daily", 50, {"09:00", "21:00"}, "💊", "영양제·약 먹을 시간이에요!"},
    };
    Settings settings;
    for (const Builtin& b : builtins) {
        Reminder r = Reminder::make_new();
        r.name = b.name;
        r.kind = b.kind;
        r.interval_minutes = b.interval;
        r.times = b.times;
        r.emoji = b.emoji;
        r.message = b.message;
        settings.reminders.push_back(std::move(r));
    }
    return settings;
}

std::string default_ui_size() {
    return "s";
}
std::string default_body_font() {
    return "Gamja Flower";
}
std::string default_title_color() {
    return "#614630";
}

Parsed<Reminder> reminder_from_json(const Document& doc, const std::string& at) {
    RecordReader r(doc, at);
    Reminder rem;
    r.require("name");
    r.require("kind");
    r.read("id", rem.id);
    r.read("name", rem.name);
    r.read("enabled", rem.enabled);
    r.read("kind", rem.kind);
    r.read("intervalMinutes", rem.interval_minutes);
    r.read("startTime", rem.start_time);
    r.read("endTime", rem.end_time);
    r.read("times", rem.times);
    r.read("weekdays", rem.weekdays);
    r.read("emoji", rem.emoji);
    r.read("message", rem.message);
    r.read("imagePath", rem.image_path);
    r.read("soundOn", rem.sound_on);
    r.read("soundPath", rem.sound_path);
    r.read("durationSeconds", rem.duration_seconds);
    r.read("style", rem.style);
    r.read("dim", rem.dim);
    if (!r.ok()) {
        return failed<Reminder>(r.error());
    }
    for (const auto& [key, item] : r.object().items()) {
        if (!is_reminder_key(key)) {
            rem.extra[key] = item;
        }
    }
    if (!r.object().contains("id")) {
        rem.id = generate_reminder_id();
    }
    return {std::move(rem), {}};
}

Parsed<Settings> settings_from_json(const Document& doc, const std::string& at) {
    RecordReader r(doc, at);
    Settings s;
    r.read("language", s.language);
    r.read("theme", s.theme);
    r.read("bodyFont", s.body_font);
    r.read_records("customFonts", s.custom_fonts, custom_font_from_json);
    r.read("homeBg", s.home_bg);
    r.read("homeBgColor", s.home_bg_color);
    r.read("homeBgDefault", s.home_bg_default);
    r.read("homeBgRepeat", s.home_bg_repeat);
    r.read("homeBgScrim", s.home_bg_scrim);
    r.read("titleColor", s.title_color);
    r.read("listFontColor", s.list_font_color);
    r.read("listColor", s.list_color);
    r.read("listOpacity", s.list_opacity);
    r.read("uiSize", s.ui_size);
    r.read("homeHeight", s.home_height);
    r.read("alwaysOnTop", s.always_on_top);
    r.read("titleInBar", s.title_in_bar);
    r.read("autostart", s.autostart);
    r.read("idlePause", s.idle_pause);
    r.read("idleMinutes", s.idle_minutes);
    r.read("holdWhenBusy", s.hold_when_busy);
    r.read("toastDefaults", s.toast_defaults);
    r.read_records("reminders", s.reminders, [](const Document& d, const std::string& p) {
        return reminder_from_json(d, p);
    });
    if (!r.ok()) {
        return failed<Settings>(r.error());
    }
    return {std::move(s), {}};
}

Parsed<Settings> parse_settings(std::string_view text) {
    Parsed<Document> doc = json_reader::read(text);
    if (!doc) {
        return failed<Settings>(doc.error);
    }
    return settings_from_json(*doc.value);
}

OrderedJson reminder_to_json(const Reminder& r) {
    OrderedJson o = OrderedJson::object();
    o["id"] = r.id;
    o["name"] = r.name;
    o["enabled"] = r.enabled;
    o["kind"] = r.kind;
    o["intervalMinutes"] = r.interval_minutes;
    o["startTime"] = r.start_time;
    o["endTime"] = r.end_time;
    o["times"] = r.times;
    o["weekdays"] = r.weekdays;
    o["emoji"] = r.emoji;
    o["message"] = r.message;
    o["imagePath"] = r.image_path;
    o["soundOn"] = r.sound_on;
    o["soundPath"] = r.sound_path;
    o["durationSeconds"] = r.duration_seconds;
    o["style"] = r.style;
    o["dim"] = r.dim;
    for (const auto& [key, value] : r.extra) {
        o[key] = OrderedJson(value);
    }
    return o;
}

OrderedJson settings_to_json(const Settings& s) {
    OrderedJson fonts = OrderedJson::array();
    for (const CustomFont& f : s.custom_fonts) {
        fonts.push_back(OrderedJson{{"name", f.name}, {"path", f.path}});
    }
    OrderedJson reminders = OrderedJson::array();
    for (const Reminder& r : s.reminders) {
        reminders.push_back(reminder_to_json(r));
    }
    OrderedJson o = OrderedJson::object();
    o["language"] = s.language;
    o["theme"] = s.theme;
    o["bodyFont"] = s.body_font;
    o["customFonts"] = std::move(fonts);
    o["homeBg"] = s.home_bg;
    o["homeBgColor"] = s.home_bg_color;
    o["homeBgDefault"] = s.home_bg_default;
    o["homeBgRepeat"] = s.home_bg_repeat;
    o["homeBgScrim"] = s.home_bg_scrim;
    o["titleColor"] = s.title_color;
    o["listFontColor"] = s.list_font_color;
    o["listColor"] = s.list_color;
    o["listOpacity"] = s.list_opacity;
    o["uiSize"] = s.ui_size;
    o["homeHeight"] = s.home_height;
    o["alwaysOnTop"] = s.always_on_top;
    o["titleInBar"] = s.title_in_bar;
    o["autostart"] = s.autostart;
    o["idlePause"] = s.idle_pause;
    o["idleMinutes"] = s.idle_minutes;
    o["holdWhenBusy"] = s.hold_when_busy;
    o["toastDefaults"] = OrderedJson(s.toast_defaults);
    o["reminders"] = std::move(reminders);
    return o;
}

std::string settings_to_file_text(const Settings& settings) {
    return settings_to_json(settings).dump(2);
}

std::string settings_to_compact(const Settings& settings) {
    return settings_to_json(settings).dump();
}

std::string reminder_to_compact(const Reminder& reminder) {
    return reminder_to_json(reminder).dump();
}

}  // namespace models
