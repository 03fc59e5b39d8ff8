#include "core/models.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace models {

namespace {

using OrderedJson = nlohmann::ordered_json;

std::atomic<std::uint64_t> SEQ{1};

std::string escape_pointer_token(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (char c : token) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// A readable name for a JSON pointer in error texts: "/reminders/0/kind"
// becomes "reminders[0].kind".
std::string display_path(const std::string& pointer) {
    std::string out;
    std::size_t pos = 0;
    while (pos < pointer.size()) {
        std::size_t next = pointer.find('/', pos + 1);
        std::string token =
            pointer.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        bool numeric = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
        if (numeric) {
            out += "[" + token + "]";
        } else {
            for (std::size_t i = 0; (i = token.find('~', i)) != std::string::npos; ++i) {
                token.replace(i, 2, token[i + 1] == '1' ? "/" : "~");
            }
            out += (out.empty() ? "" : ".") + token;
        }
        pos = next == std::string::npos ? pointer.size() : next;
    }
    return out.empty() ? "document" : out;
}

// Thrown from the parser callback to stop a document that nests too deep.
struct TooDeep {
    std::string message;
};

// Follows the DOM parser's events to learn, for every object, which keys
// occurred more than once, and stops documents nested deeper than
// kMaxJsonDepth. The DOM itself keeps the last occurrence of a key.
class RepeatTracker {
  public:
    explicit RepeatTracker(std::set<std::string>& repeated) : repeated_(repeated) {}

    bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
        using Event = Json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                if (frames_.size() == kMaxJsonDepth) {
                    throw TooDeep{outermost_member() + ": nested deeper than " +
                                  std::to_string(kMaxJsonDepth) + " levels"};
                }
                frames_.push_back({event == Event::array_start, 0, child_pointer(), {}});
                break;
            case Event::key: {
                Frame& top = frames_.back();
                pending_key_ = parsed.get<std::string>();
                if (!top.seen.insert(pending_key_).second) {
                    repeated_.insert(top.pointer + "/" + escape_pointer_token(pending_key_));
                }
                break;
            }
            case Event::object_end:
            case Event::array_end:
                frames_.pop_back();
                element_done();
                break;
            case Event::value:
                element_done();
                break;
        }
        return true;
    }

  private:
    struct Frame {
        bool is_array;
        std::size_t index;
        std::string pointer;
        std::set<std::string> seen;
    };

    std::string child_pointer() const {
        if (frames_.empty()) {
            return "";
        }
        const Frame& top = frames_.back();
        return top.pointer + "/" +
               (top.is_array ? std::to_string(top.index) : escape_pointer_token(pending_key_));
    }

    // The display path of the root's member being read ("document" at the root).
    std::string outermost_member() const {
        const std::string& pointer = frames_.size() > 1 ? frames_[1].pointer : child_pointer();
        return display_path(pointer.substr(0, pointer.find('/', 1)));
    }

    void element_done() {
        if (!frames_.empty() && frames_.back().is_array) {
            ++frames_.back().index;
        }
    }

    std::set<std::string>& repeated_;
    std::vector<Frame> frames_;
    std::string pending_key_;
};

std::string found(const Json& value) {
    if (value.is_number_float()) {
        return "a fractional number";
    }
    if (value.is_number()) {
        return "an integer";
    }
    return std::string("a value of type ") + value.type_name();
}

// Reads one record (a JSON object) key by key. The first problem is kept and
// every later read is skipped, so callers check once at the end.
class RecordReader {
  public:
    RecordReader(const JsonDocument& doc, const Json& value, std::string pointer)
        : doc_(doc), value_(value), pointer_(std::move(pointer)) {
        if (!value_.is_object()) {
            fail(pointer_, "expected an object, found " + found(value_));
        }
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const Json& object() const { return value_; }
    const std::string& pointer() const { return pointer_; }

    std::string key_pointer(std::string_view key) const {
        return pointer_ + "/" + escape_pointer_token(key);
    }

    // The value under a named key, or nullptr when absent. A named key that
    // occurred twice in the record is an error.
    const Json* find(std::string_view key) {
        if (!ok()) {
            return nullptr;
        }
        std::string at = key_pointer(key);
        if (doc_.repeated_keys.count(at) != 0) {
            fail(at, "key repeated in one record");
            return nullptr;
        }
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }

    void require(std::string_view key) {
        if (ok() && !value_.contains(key)) {
            fail(key_pointer(key), "missing required key");
        }
    }

    void read(std::string_view key, std::string& out) {
        if (const Json* v = find(key)) {
            if (!v->is_string()) {
                return fail(key_pointer(key), "expected a string, found " + found(*v));
            }
            out = v->get<std::string>();
        }
    }

    void read(std::string_view key, bool& out) {
        if (const Json* v = find(key)) {
            if (!v->is_boolean()) {
                return fail(key_pointer(key), "expected a boolean, found " + found(*v));
            }
            out = v->get<bool>();
        }
    }

    void read(std::string_view key, std::int64_t& out) {
        if (const Json* v = find(key)) {
            read_integer(*v, key_pointer(key), out);
        }
    }

    void read(std::string_view key, double& out) {
        if (const Json* v = find(key)) {
            if (!v->is_number()) {
                return fail(key_pointer(key), "expected a number, found " + found(*v));
            }
            out = v->get<double>();
        }
    }

    void read(std::string_view key, std::vector<std::string>& out) {
        read_array(key, out, [this](const Json& item, const std::string& at, std::string& dest) {
            if (!item.is_string()) {
                return fail(at, "expected a string, found " + found(item));
            }
            dest = item.get<std::string>();
        });
    }

    void read(std::string_view key, std::vector<std::int64_t>& out) {
        read_array(key, out, [this](const Json& item, const std::string& at, std::int64_t& dest) {
            read_integer(item, at, dest);
        });
    }

    // Arrays of records: `read_item` gets the item's pointer and returns the
    // record or records the failure through fail().
    template <typename T, typename ReadItem>
    void read_records(std::string_view key, std::vector<T>& out, ReadItem read_item) {
        read_array(key, out, [&](const Json& /*item*/, const std::string& at, T& dest) {
            Parsed<T> parsed = read_item(doc_, at);
            if (!parsed) {
                error_ = parsed.error;
                return;
            }
            dest = std::move(*parsed.value);
        });
    }

    void fail(const std::string& at, const std::string& what) {
        if (ok()) {
            error_ = display_path(at) + ": " + what;
        }
    }

  private:
    void read_integer(const Json& v, const std::string& at, std::int64_t& out) {
        if (v.is_number_integer() && !v.is_number_unsigned()) {
            out = v.get<std::int64_t>();
        } else if (v.is_number_unsigned() &&
                   v.get<std::uint64_t>() <=
                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            out = static_cast<std::int64_t>(v.get<std::uint64_t>());
        } else if (v.is_number_unsigned()) {
            fail(at, "integer out of range");
        } else {
            fail(at, "expected an integer, found " + found(v));
        }
    }

    template <typename T, typename ReadItem>
    void read_array(std::string_view key, std::vector<T>& out, ReadItem read_item) {
        const Json* v = find(key);
        if (v == nullptr) {
            return;
        }
        std::string at = key_pointer(key);
        if (!v->is_array()) {
            return fail(at, "expected an array, found " + found(*v));
        }
        std::vector<T> items(v->size());
        for (std::size_t i = 0; i < v->size() && ok(); ++i) {
            read_item((*v)[i], at + "/" + std::to_string(i), items[i]);
        }
        if (ok()) {
            out = std::move(items);
        }
    }

    const JsonDocument& doc_;
    const Json& value_;
    std::string pointer_;
    std::string error_;
};

const Json* locate(const JsonDocument& doc, const std::string& at, std::string& error) {
    try {
        return &doc.value.at(Json::json_pointer(at));
    } catch (const Json::exception&) {
        error = display_path(at) + ": missing";
        return nullptr;
    }
}

// The parser quotes the token it stopped in, which may be a string of any
// length: keep error texts short, cut at a character boundary.
std::string bounded(std::string_view error) {
    constexpr std::size_t kLimit = 300;
    if (error.size() <= kLimit) {
        return std::string(error);
    }
    std::size_t cut = kLimit;
    while (cut > 0 && (static_cast<unsigned char>(error[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(error.substr(0, cut)) + "...";
}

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

Parsed<CustomFont> custom_font_from_json(const JsonDocument& doc, const std::string& at) {
    std::string error;
    const Json* value = locate(doc, at, error);
    if (value == nullptr) {
        return failed<CustomFont>(error);
    }
    RecordReader r(doc, *value, at);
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

Parsed<JsonDocument> read_json(std::string_view text) {
    JsonDocument doc;
    try {
        doc.value = Json::parse(text, RepeatTracker(doc.repeated_keys));
    } catch (const Json::exception& e) {
        return failed<JsonDocument>(bounded(e.what()));
    } catch (const TooDeep& e) {
        return failed<JsonDocument>(e.message);
    }
    return {std::move(doc), {}};
}

Parsed<Reminder> reminder_from_json(const JsonDocument& doc, const std::string& at) {
    std::string error;
    const Json* value = locate(doc, at, error);
    if (value == nullptr) {
        return failed<Reminder>(error);
    }
    RecordReader r(doc, *value, at);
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
    if (!value->contains("id")) {
        rem.id = generate_reminder_id();
    }
    return {std::move(rem), {}};
}

Parsed<Settings> settings_from_json(const JsonDocument& doc, const std::string& at) {
    std::string error;
    const Json* value = locate(doc, at, error);
    if (value == nullptr) {
        return failed<Settings>(error);
    }
    RecordReader r(doc, *value, at);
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
    if (const Json* defaults = r.find("toastDefaults")) {
        s.toast_defaults = *defaults;
    }
    r.read_records("reminders", s.reminders, [](const JsonDocument& d, const std::string& p) {
        return reminder_from_json(d, p);
    });
    if (!r.ok()) {
        return failed<Settings>(r.error());
    }
    return {std::move(s), {}};
}

Parsed<Settings> parse_settings(std::string_view text) {
    Parsed<JsonDocument> doc = read_json(text);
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
