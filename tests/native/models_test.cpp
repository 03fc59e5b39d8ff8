#include "core/models.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "json_reader/json_reader.h"

using models::Reminder;
using models::Settings;

namespace {

Settings parse_ok(const std::string& text) {
    auto parsed = models::parse_settings(text);
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed ? *parsed : Settings{};
}

std::vector<std::string> top_level_keys(const std::string& compact) {
    std::vector<std::string> keys;
    const auto document = nlohmann::ordered_json::parse(compact);
    for (const auto& [key, value] : document.items()) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

TEST(Models, EmptyObjectReadsAsEveryDefaultAndWritesAllKeysInOrder) {
    Settings s = parse_ok("{}");
    EXPECT_EQ(s, Settings{});
    EXPECT_TRUE(s.reminders.empty());
    EXPECT_EQ(s.ui_size, models::default_ui_size());
    EXPECT_EQ(s.body_font, models::default_body_font());
    EXPECT_EQ(s.title_color, models::default_title_color());

    const std::vector<std::string> expected = {
        "language",      "theme",           "bodyFont",     "customFonts",   "homeBg",
        "homeBgColor",   "homeBgDefault",   "homeBgRepeat", "homeBgScrim",   "titleColor",
        "listFontColor", "listColor",       "listOpacity",  "uiSize",        "homeHeight",
        "alwaysOnTop",   "titleInBar",      "autostart",    "idlePause",     "idleMinutes",
        "holdWhenBusy",  "holdDuringCalls", "toastMonitor", "toastDefaults", "reminders"};
    EXPECT_EQ(top_level_keys(models::settings_to_compact(s)), expected);
}

TEST(Models, FileFormIsIndentedWithTwoSpacesAndNoFinalNewline) {
    Settings s;
    s.custom_fonts.push_back({"Pen", "/fonts/pen.ttf"});
    const std::string expected = R"({
  "language": "ko",
  "theme": "white",
  "bodyFont": "Gamja Flower",
  "customFonts": [
    {
      "name": "Pen",
      "path": "/fonts/pen.ttf"
    }
  ],
  "homeBg": "",
  "homeBgColor": "",
  "homeBgDefault": false,
  "homeBgRepeat": false,
  "homeBgScrim": 0.5,
  "titleColor": "#614630",
  "listFontColor": "",
  "listColor": "",
  "listOpacity": 1.0,
  "uiSize": "s",
  "homeHeight": 0.0,
  "alwaysOnTop": false,
  "titleInBar": false,
  "autostart": false,
  "idlePause": true,
  "idleMinutes": 5,
  "holdWhenBusy": true,
  "holdDuringCalls": true,
  "toastMonitor": "working",
  "toastDefaults": null,
  "reminders": []
})";
    EXPECT_EQ(models::settings_to_file_text(s), expected);
    const std::string compact = models::settings_to_compact(Settings{});
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    EXPECT_EQ(compact.find(": "), std::string::npos);
    EXPECT_NE(compact.find(R"("customFonts":[],)"), std::string::npos);
}

TEST(Models, MinimalDailyReminderTakesItsDefaultsAndAGeneratedId) {
    Settings s = parse_ok(R"({"reminders":[{"name":"x","kind":"daily"}]})");
    ASSERT_EQ(s.reminders.size(), 1u);
    const Reminder& r = s.reminders[0];
    EXPECT_TRUE(std::regex_match(r.id, std::regex("r[0-9]+_[0-9]+"))) << r.id;
    EXPECT_TRUE(r.times.empty());
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.weekdays, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(r.interval_minutes, 50);
    EXPECT_EQ(r.duration_seconds, 10);
    EXPECT_TRUE(r.enabled);
    EXPECT_TRUE(r.sound_on);
    EXPECT_EQ(r.emoji, "🔔");
    EXPECT_EQ(r.style, "image");
}

// Every value differs from its member's default and from the other members
// of its type, so a key read into or written from another member shows.
TEST(Models, EachKeyIsReadIntoAndWrittenFromItsOwnMember) {
    const std::string reminder_text =
        R"({"id":"r7","name":"n","enabled":false,"kind":"daily","intervalMinutes":7,)"
        R"("startTime":"01:00","endTime":"02:00","times":["03:00"],"weekdays":[1],"emoji":"e",)"
        R"("message":"m","imagePath":"/i","soundOn":false,"soundPath":"/s","durationSeconds":8,)"
        R"("style":"text","dim":true,"posX":0.5})";
    const Reminder reminder{.id = "r7",
                            .name = "n",
                            .enabled = false,
                            .kind = "daily",
                            .interval_minutes = 7,
                            .start_time = "01:00",
                            .end_time = "02:00",
                            .times = {"03:00"},
                            .weekdays = {1},
                            .emoji = "e",
                            .message = "m",
                            .image_path = "/i",
                            .sound_on = false,
                            .sound_path = "/s",
                            .duration_seconds = 8,
                            .style = "text",
                            .dim = true,
                            .extra = {{"posX", 0.5}}};
    const std::string settings_text =
        R"({"language":"en","theme":"t","bodyFont":"b","customFonts":[{"name":"f","path":"/f"}],)"
        R"("homeBg":"/h","homeBgColor":"#1","homeBgDefault":true,"homeBgRepeat":true,)"
        R"("homeBgScrim":0.25,"titleColor":"#2","listFontColor":"#3","listColor":"#4",)"
        R"("listOpacity":0.75,"uiSize":"l","homeHeight":300.5,"alwaysOnTop":true,)"
        R"("titleInBar":true,"autostart":true,"idlePause":false,"idleMinutes":9,)"
        R"("holdWhenBusy":false,"holdDuringCalls":false,"toastMonitor":"every",)"
        R"("toastDefaults":{"posY":0.5},"reminders":[)" +
        reminder_text + "]}";
    const Settings settings{.language = "en",
                            .theme = "t",
                            .body_font = "b",
                            .custom_fonts = {{"f", "/f"}},
                            .home_bg = "/h",
                            .home_bg_color = "#1",
                            .home_bg_default = true,
                            .home_bg_repeat = true,
                            .home_bg_scrim = 0.25,
                            .title_color = "#2",
                            .list_font_color = "#3",
                            .list_color = "#4",
                            .list_opacity = 0.75,
                            .ui_size = "l",
                            .home_height = 300.5,
                            .always_on_top = true,
                            .title_in_bar = true,
                            .autostart = true,
                            .idle_pause = false,
                            .idle_minutes = 9,
                            .hold_when_busy = false,
                            .hold_during_calls = false,
                            .toast_monitor = "every",
                            .toast_defaults = {{"posY", 0.5}},
                            .reminders = {reminder}};
    EXPECT_EQ(parse_ok(settings_text), settings);
    EXPECT_EQ(models::settings_to_compact(settings), settings_text);
    EXPECT_EQ(models::reminder_to_compact(reminder), reminder_text);
}

TEST(Models, PassThroughKeysComeOutSortedAfterDimAndNestedObjectsSorted) {
    Settings s = parse_ok(
        R"({"reminders":[{"zeta":1,"name":"n","alpha":{"b":2,"a":1},"kind":"interval","id":"r1"}],
            "toastDefaults":{"posY":0.2,"posX":0.1}})");
    const std::string compact = models::reminder_to_compact(s.reminders[0]);
    EXPECT_NE(compact.find(R"("dim":false,"alpha":{"a":1,"b":2},"zeta":1})"), std::string::npos)
        << compact;
    EXPECT_NE(models::settings_to_compact(s).find(R"("toastDefaults":{"posX":0.1,"posY":0.2})"),
              std::string::npos);
}

TEST(Models, NumbersKeepTheirKind) {
    Settings s = parse_ok(R"({"homeBgScrim":1,"idleMinutes":-3,"reminders":[
        {"name":"n","kind":"interval","intervalMinutes":9223372036854775807}]})");
    EXPECT_EQ(s.home_bg_scrim, 1.0);
    EXPECT_EQ(s.idle_minutes, -3);
    EXPECT_EQ(s.reminders[0].interval_minutes, INT64_MAX);
    const std::string compact = models::settings_to_compact(s);
    EXPECT_NE(compact.find(R"("homeBgScrim":1.0)"), std::string::npos);
    EXPECT_NE(compact.find(R"("idleMinutes":-3)"), std::string::npos);
}

TEST(Models, UnknownSettingsKeysAreDropped) {
    Settings s = parse_ok(R"({"someday":"maybe","theme":"berry"})");
    EXPECT_EQ(s.theme, "berry");
    EXPECT_EQ(models::settings_to_compact(s).find("someday"), std::string::npos);
}

TEST(Models, RepeatedPassThroughKeyKeepsTheLastValue) {
    Settings s = parse_ok(
        R"({"reminders":[{"name":"n","kind":"daily","posX":0.1,"posX":0.7,"o":{"k":1,"k":2}}]})");
    EXPECT_EQ(s.reminders[0].extra.at("posX"), 0.7);
    EXPECT_EQ(s.reminders[0].extra.at("o").at("k"), 2);
}

TEST(Models, InvalidDocumentsAreRejectedWholeNamingTheKey) {
    struct Case {
        const char* text;
        const char* error_mentions;
    };
    const Case cases[] = {
        {R"({"reminders":[{"name":"n","kind":"interval","intervalMinutes":"50"}]})",
         "reminders[0].intervalMinutes"},
        {R"({"reminders":[{"name":"n","kind":"interval","intervalMinutes":50.0}]})",
         "reminders[0].intervalMinutes"},
        {R"({"reminders":[{"name":"n","kind":"daily","weekdays":[1,2.5]}]})",
         "reminders[0].weekdays[1]"},
        {R"({"reminders":[{"name":"n","kind":"daily","times":["09:00",9]}]})",
         "reminders[0].times[1]"},
        {R"({"reminders":[{"name":"n","kind":"interval","durationSeconds":18446744073709551615}]})",
         "reminders[0].durationSeconds"},
        {R"({"language":null})", "language"},
        {R"({"autostart":"yes"})", "autostart"},
        {R"({"homeBgScrim":"0.5"})", "homeBgScrim"},
        {R"({"reminders":{}})", "reminders"},
        {R"({"reminders":[{"name":"n"},{"kind":"daily"}]})", "reminders[0].kind"},
        {R"({"reminders":[{"name":"a","kind":"daily"},{"kind":"daily"}]})", "reminders[1].name"},
        {R"({"customFonts":[{"name":"f"}]})", "customFonts[0].path"},
        {R"({"customFonts":[{"path":"/f.ttf"}]})", "customFonts[0].name"},
        {R"({"theme":"a","theme":"b"})", "theme"},
        {R"({"reminders":[{"name":"a","kind":"daily","name":"b"}]})", "reminders[0].name"},
        {R"({"customFonts":[{"name":"f","path":"/a","path":"/b"}]})", "customFonts[0].path"},
        {R"([])", "document"},
        {R"({"theme":"white",})", "parse error"},
        {"{\"theme\":\"\xff\"}", "UTF-8"},
        {"", "parse error"},
    };
    for (const Case& c : cases) {
        auto parsed = models::parse_settings(c.text);
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_NE(parsed.error().find(c.error_mentions), std::string::npos)
            << c.text << " -> " << parsed.error();
    }
}

// Deep documents used to cost time and memory quadratic in the depth while
// the repeated keys were tracked, and values copied, compared or written
// recursively past the stack; the reader now refuses what nests deeper than
// json_reader::kMaxDepth.
TEST(Models, NestingIsLimitedAndNamesTheOutermostMember) {
    const auto arrays = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    const auto objects = [](std::size_t depth) {
        std::string out;
        for (std::size_t i = 0; i < depth; ++i) {
            out += R"({"k":)";
        }
        return out + "1" + std::string(depth, '}');
    };
    const std::size_t limit = json_reader::kMaxDepth;
    EXPECT_EQ(limit, 512u);
    EXPECT_TRUE(json_reader::read(arrays(limit)));
    EXPECT_TRUE(json_reader::read(objects(limit)));

    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {arrays(limit + 1), "[0]: nested deeper than 512 levels"},
        {arrays(100000), "[0]: nested deeper than 512 levels"},
        {objects(100000), "k: nested deeper than 512 levels"},
        {R"({"theme":"x","toastDefaults":)" + objects(limit) + "}",
         "toastDefaults: nested deeper than 512 levels"},
        {R"({"reminders":[{"name":"n","kind":"daily","layout":)" + arrays(100000) + "}]}",
         "reminders: nested deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        const auto parsed = models::parse_settings(c.text);
        EXPECT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
    // Inside the limit the whole reader works: read, copy, compare, write.
    const Settings deep = parse_ok(R"({"toastDefaults":)" + objects(limit - 1) + "}");
    EXPECT_EQ(parse_ok(models::settings_to_file_text(deep)), deep);
}

TEST(Models, RecordsInsideALargerDocumentAreReadAtTheirPointer) {
    auto doc = json_reader::read(R"({"settings":{"theme":"soda"},"reminder":{"name":"x"}})");
    ASSERT_TRUE(doc);
    auto settings = models::settings_from_json(*doc, "/settings");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->theme, "soda");
    auto reminder = models::reminder_from_json(*doc, "/reminder");
    EXPECT_FALSE(reminder);
    EXPECT_EQ(reminder.error(), "reminder.kind: missing required key");
    EXPECT_FALSE(models::settings_from_json(*doc, "/absent"));
}

TEST(Models, WritingThenReadingGivesTheSameSettings) {
    Settings s = Settings::make_default();
    s.custom_fonts.push_back({"Pen", "/home/u/펜.ttf"});
    s.toast_defaults = {{"posX", 0.25}, {"toastW", nullptr}};
    s.reminders[0].extra["msgAlign"] = "tr";
    s.home_bg_scrim = 0.1;
    EXPECT_EQ(parse_ok(models::settings_to_file_text(s)), s);
    EXPECT_EQ(parse_ok(models::settings_to_compact(s)), s);
}

TEST(Models, DefaultDocumentHoldsTheThreeBuiltInReminders) {
    Settings s = Settings::make_default();
    ASSERT_EQ(s.reminders.size(), 3u);
    struct Expected {
        const char* name;
        const char* kind;
        std::int64_t interval;
        std::vector<std::string> times;
        const char* emoji;
        const char* message;
    };
    const Expected expected[] = {
        {"물 마시기", "interval", 50, {"09:00"}, "💧", "물 마실 시간이에요!"},
        {"스트레칭", "interval", 90, {"09:00"}, "🧘", "자세 펴고 어깨 쫙~ 스트레칭!"},
        {"영양제·약", "daily", 50, {"09:00", "21:00"}, "💊", "영양제·약 먹을 시간이에요!"},
    };
    std::set<std::string> ids;
    for (std::size_t i = 0; i < 3; ++i) {
        const Reminder& r = s.reminders[i];
        EXPECT_EQ(r.name, expected[i].name);
        EXPECT_EQ(r.kind, expected[i].kind);
        EXPECT_EQ(r.interval_minutes, expected[i].interval);
        EXPECT_EQ(r.times, expected[i].times);
        EXPECT_EQ(r.emoji, expected[i].emoji);
        EXPECT_EQ(r.message, expected[i].message);
        EXPECT_EQ(r.start_time, "09:00");
        EXPECT_EQ(r.end_time, "18:00");
        EXPECT_TRUE(r.enabled && r.sound_on && !r.dim);
        EXPECT_TRUE(r.extra.empty() && r.image_path.empty() && r.sound_path.empty());
        ids.insert(r.id);
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(s.language, "ko");
    EXPECT_TRUE(s.toast_defaults.is_null());
}

TEST(Models, NewReminderDiffersFromAbsentKeyDefaults) {
    Reminder r = Reminder::make_new();
    EXPECT_EQ(r.name, "새 알림");
    EXPECT_EQ(r.kind, "interval");
    EXPECT_EQ(r.message, "쉬어가요!");
    EXPECT_EQ(r.times, std::vector<std::string>{"09:00"});
    EXPECT_EQ(r.interval_minutes, 50);
}

TEST(Models, IdsGeneratedConcurrentlyAreDistinctAndCountUpByOne) {
    auto counter = [](const std::string& id) { return std::stoull(id.substr(id.find('_') + 1)); };
    std::string a = models::generate_reminder_id();
    std::string b = models::generate_reminder_id();
    EXPECT_EQ(counter(b), counter(a) + 1);

    std::vector<std::vector<std::string>> per_thread(4);
    std::vector<std::thread> threads;
    for (auto& out : per_thread) {
        threads.emplace_back([&out] {
            for (int i = 0; i < 500; ++i) {
                out.push_back(models::generate_reminder_id());
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::set<std::string> all;
    for (const auto& ids : per_thread) {
        all.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(all.size(), 2000u);
}
