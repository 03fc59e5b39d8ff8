#include "core/models.h"

#include <array>
#include <atomic>
#include <chrono>
#include <tuple>

#include "core/page_appearance.h"

namespace models {

namespace {

using json_reader::Document;
using json_reader::RecordReader;
using OrderedJson = nlohmann::ordered_json;

std::atomic<std::uint64_t> SEQ{1};

// One member of a record and its key in the JSON form.
template <typename Record, typename T>
struct Field {
    std::string_view key;
    T Record::*member;
    bool required;  // a record without the key is rejected
};

template <typename Record, typename T>
constexpr Field<Record, T> field(std::string_view key, T Record::*member) {
    return {key, member, false};
}

template <typename Record, typename T>
constexpr Field<Record, T> required(std::string_view key, T Record::*member) {
    return {key, member, true};
}

// Each record's table of fields, in the order the keys are written. The
// table is the one list of a record's keys: the reader, the writer and the
// set of known reminder keys all follow it.
template <typename Record>
struct Fields {};

template <>
struct Fields<CustomFont> {
    static constexpr auto all = std::tuple{
        required("name", &CustomFont::name),
        required("path", &CustomFont::path),
    };
};

template <>
struct Fields<Reminder> {
    static constexpr auto all = std::tuple{
        field("id", &Reminder::id),
        required("name", &Reminder::name),
        field("enabled", &Reminder::enabled),
        required("kind", &Reminder::kind),
        field("intervalMinutes", &Reminder::interval_minutes),
        field("startTime", &Reminder::start_time),
        field("endTime", &Reminder::end_time),
        field("times", &Reminder::times),
        field("weekdays", &Reminder::weekdays),
        field("emoji", &Reminder::emoji),
        field("message", &Reminder::message),
        field("imagePath", &Reminder::image_path),
        field("soundOn", &Reminder::sound_on),
        field("soundPath", &Reminder::sound_path),
        field("durationSeconds", &Reminder::duration_seconds),
        field("style", &Reminder::style),
        field("dim", &Reminder::dim),
    };
};

template <>
struct Fields<Settings> {
    static constexpr auto all = std::tuple{
        field("language", &Settings::language),
        field("theme", &Settings::theme),
        field("bodyFont", &Settings::body_font),
        field("customFonts", &Settings::custom_fonts),
        field("homeBg", &Settings::home_bg),
        field("homeBgColor", &Settings::home_bg_color),
        field("homeBgDefault", &Settings::home_bg_default),
        field("homeBgRepeat", &Settings::home_bg_repeat),
        field("homeBgScrim", &Settings::home_bg_scrim),
        field("titleColor", &Settings::title_color),
        field("listFontColor", &Settings::list_font_color),
        field("listColor", &Settings::list_color),
        field("listOpacity", &Settings::list_opacity),
        field("uiSize", &Settings::ui_size),
        field("homeHeight", &Settings::home_height),
        field("alwaysOnTop", &Settings::always_on_top),
        field("titleInBar", &Settings::title_in_bar),
        field("autostart", &Settings::autostart),
        field("idlePause", &Settings::idle_pause),
        field("idleMinutes", &Settings::idle_minutes),
        field("holdWhenBusy", &Settings::hold_when_busy),
        field("holdDuringCalls", &Settings::hold_during_calls),
        field("toastMonitor", &Settings::toast_monitor),
        field("toastDefaults", &Settings::toast_defaults),
        field("reminders", &Settings::reminders),
    };
};

template <typename T>
concept HasFields = requires {
    Fields<T>::all;
};

// Calls `visit` with each field of Record's table, in order.
template <HasFields Record, typename Visit>
constexpr void for_each_field(Visit&& visit) {
    std::apply([&](const auto&... fields) { (visit(fields), ...); }, Fields<Record>::all);
}

template <HasFields Record>
constexpr auto keys_of() {
    return std::apply([](const auto&... fields) { return std::array{fields.key...}; },
                      Fields<Record>::all);
}

constexpr auto kReminderKeys = keys_of<Reminder>();

bool is_reminder_key(const std::string& key) {
    for (std::string_view named : kReminderKeys) {
        if (key == named) {
            return true;
        }
    }
    return false;
}

// Reading.

template <HasFields Record>
Result<Record> read_record(const Document& doc, const std::string& at);

// A member of a plain type, or of free-form JSON.
template <typename T>
void read_member(RecordReader& r, std::string_view key, T& out) {
    r.read(key, out);
}

// An array of records, each read by its own table.
template <HasFields Item>
void read_member(RecordReader& r, std::string_view key, std::vector<Item>& out) {
    r.read_records(key, out, read_record<Item>);
}

// What the table leaves over: the unknown keys of most records are dropped.
template <typename Record>
void read_rest(const RecordReader& /*r*/, Record& /*record*/) {}

// A reminder keeps its unknown keys and gets an id when it came without one.
void read_rest(const RecordReader& r, Reminder& reminder) {
    for (const auto& [key, item] : r.object().items()) {
        if (!is_reminder_key(key)) {
            reminder.extra[key] = item;
        }
    }
    if (!r.object().contains("id")) {
        reminder.id = generate_reminder_id();
    }
}

// The required keys are checked first, then every field is read in the
// table's order; absent keys keep the member's default.
template <HasFields Record>
Result<Record> read_record(const Document& doc, const std::string& at) {
    RecordReader r(doc, at);
    Record record;
    for_each_field<Record>([&](const auto& field) {
        if (field.required) {
            r.require(field.key);
        }
    });
    for_each_field<Record>(
        [&](const auto& field) { read_member(r, field.key, record.*field.member); });
    if (!r.ok()) {
        return result::fail(r.error());
    }
    read_rest(r, record);
    return record;
}

// Writing.

template <HasFields Record>
OrderedJson record_to_json(const Record& record);

template <typename T>
OrderedJson written(const T& value) {
    return OrderedJson(value);
}

template <HasFields Item>
OrderedJson written(const std::vector<Item>& items) {
    OrderedJson out = OrderedJson::array();
    for (const Item& item : items) {
        out.push_back(record_to_json(item));
    }
    return out;
}

template <typename Record>
void write_rest(const Record& /*record*/, OrderedJson& /*out*/) {}

// A reminder's unknown keys follow its named ones, in byte-wise order.
void write_rest(const Reminder& reminder, OrderedJson& out) {
    for (const auto& [key, value] : reminder.extra) {
        out[key] = OrderedJson(value);
    }
}

template <HasFields Record>
OrderedJson record_to_json(const Record& record) {
    OrderedJson out = OrderedJson::object();
    for_each_field<Record>(
        [&](const auto& field) { out[std::string(field.key)] = written(record.*field.member); });
    write_rest(record, out);
    return out;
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
    r.times = {std::string(page::NEW_TIME)};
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
    return std::string(page::DEFAULT_BODY_FONT);
}
std::string default_title_color() {
    return std::string(page::DEFAULT_TITLE_COLOR);
}

Result<Reminder> reminder_from_json(const Document& doc, const std::string& at) {
    return read_record<Reminder>(doc, at);
}

Result<Settings> settings_from_json(const Document& doc, const std::string& at) {
    return read_record<Settings>(doc, at);
}

Result<Settings> parse_settings(std::string_view text) {
    Result<Document> doc = json_reader::read(text);
    if (!doc) {
        return result::fail(doc.error());
    }
    return settings_from_json(*doc);
}

OrderedJson reminder_to_json(const Reminder& reminder) {
    return record_to_json(reminder);
}

OrderedJson settings_to_json(const Settings& settings) {
    return record_to_json(settings);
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
