#include "core/app_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app_fixture.h"
#include "core/tray.h"

namespace {

struct AppWindowsTest : ::testing::Test {
    // Without monitors the editor lies over the area the settings page sends.
    AppWindowsTest() { f.shell.monitor_list.clear(); }

    AppFixture f;

    void open_editor(const std::string& area_json) {
        models::Reminder r = models::Reminder::make_new();
        r.extra["posX"] = 0.25;
        app_windows::open_pos_editor_async(f.app, r, models::Json::parse(area_json));
        f.shell.run_posted();
    }
};

}  // namespace

TEST_F(AppWindowsTest, SettingsWindowIsCreatedHiddenCentredWithItsLimits) {
    app_windows::show_settings(f.app);
    FakeWindow* w = f.shell.window("settings");
    ASSERT_NE(w, nullptr);
    const auto& o = w->options();
    EXPECT_EQ(o.page, "index.html?view=settings");
    EXPECT_EQ(o.size.width, 384);
    EXPECT_EQ(o.size.height, 428);
    EXPECT_TRUE(o.centered);
    EXPECT_EQ(o.min_size->width, 384);
    EXPECT_EQ(o.min_size->height, 390);
    EXPECT_EQ(o.max_size->width, 500);
    EXPECT_EQ(o.max_size->height, 1400);
    EXPECT_FALSE(o.visible);
    EXPECT_FALSE(o.decorations);
    EXPECT_TRUE(o.resizable);
    EXPECT_FALSE(o.always_on_top || o.overlay);
    EXPECT_FALSE(o.transparent);
}

TEST_F(AppWindowsTest, SettingsWindowTitleFollowsTheLanguageAtCreation) {
    const std::pair<const char*, const char*> cases[] = {{"en", "VELNO-Blinker — Health Reminder"},
                                                         {"ko", "VELNO-Blinker — 건강 알림"},
                                                         {"", "VELNO-Blinker — 건강 알림"},
                                                         {"en-US", "VELNO-Blinker — 건강 알림"}};
    for (const auto& [language, title] : cases) {
        models::Settings s;
        s.language = language;
        f.state.replace_settings(s);
        app_windows::show_settings(f.app);
        EXPECT_EQ(f.shell.window("settings")->options().title, title);
        f.shell.window("settings")->close();
    }
}

TEST_F(AppWindowsTest, TwoTriggersMakeOneWindowTheSecondRaisesIt) {
    app_windows::show_settings_async(f.app);
    app_windows::show_settings_async(f.app);
    EXPECT_TRUE(f.shell.log.empty());
    EXPECT_EQ(f.shell.run_posted(), 2);
    EXPECT_EQ(f.shell.log, (std::vector<std::string>{"settings: create", "settings: show",
                                                     "settings: unminimize", "settings: focus"}));
}

TEST_F(AppWindowsTest, AFailedCreationIsRetriedByTheNextTrigger) {
    f.shell.fail_window_creation = true;
    app_windows::show_settings(f.app);
    f.shell.fail_window_creation = false;
    app_windows::show_settings(f.app);
    EXPECT_NE(f.shell.window("settings"), nullptr);
}

TEST_F(AppWindowsTest, ATrayTellsOfASettingsWindowSlowToComeOnTheScreenUntilItDoes) {
    const std::unique_ptr<platform::Tray> tray = tray::build(f.app);
    const std::string status = f.shell.tray->tooltip;
    const std::string opening = "설정 창을 여는 중…";
    struct Case {
        const char* name;
        bool on_screen_in_time;  // before the tray would tell
        bool closed_unseen;      // its view host ended before it came on
        std::string told;        // what the tray says once the time has passed
    };
    const Case cases[] = {
        {"slow", false, false, opening},
        {"in time", true, false, status},
        {"closed before it came on", false, true, status},
    };
    for (const Case& c : cases) {
        app_windows::show_settings(f.app);
        FakeWindow* window = f.shell.window("settings");
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_EQ(f.shell.tray->tooltip, status) << c.name;
        if (c.on_screen_in_time) {
            window->come_on_screen();
        }
        if (c.closed_unseen) {
            window->close();
        }
        f.shell.run_delayed();
        EXPECT_EQ(f.shell.tray->tooltip, c.told) << c.name;
        if (FakeWindow* open = f.shell.window("settings")) {
            open->come_on_screen();
            EXPECT_EQ(f.shell.tray->tooltip, status) << c.name;
            open->close();
        }
    }
}

TEST_F(AppWindowsTest, PositionEditorTakesItsGeometryFromTheArea) {
    struct Case {
        const char* area;
        int x, y, w, h;
    };
    const Case cases[] = {
        {R"({"x":0,"y":25,"w":1440,"h":875})", 0, 25, 1440, 875},
        {"null", 0, 0, 800, 600},
        {R"({"x":10,"w":"1440","h":700.5})", 10, 0, 800, 700},
        {R"({"x":1e300,"y":-1e300})", 100000, -100000, 800, 600},
    };
    for (const Case& c : cases) {
        open_editor(c.area);
        FakeWindow* w = f.shell.window("posedit");
        ASSERT_NE(w, nullptr) << c.area;
        const auto& o = w->options();
        EXPECT_EQ(o.x, c.x) << c.area;
        EXPECT_EQ(o.y, c.y) << c.area;
        EXPECT_EQ(o.size.width, c.w) << c.area;
        EXPECT_EQ(o.size.height, c.h) << c.area;
        w->close();
    }
}

TEST_F(AppWindowsTest, PositionEditorIsFocusedOnTopAndCarriesTheReminderAndArea) {
    open_editor(R"({"x":0,"y":25,"w":1440,"h":875})");
    const auto& o = f.shell.window("posedit")->options();
    EXPECT_EQ(o.title, "위치 지정");
    EXPECT_EQ(o.page, "index.html?view=posedit");
    EXPECT_TRUE(o.transparent && o.always_on_top && o.overlay && o.focused);
    EXPECT_FALSE(o.decorations || o.resizable || o.shadow);
    EXPECT_EQ(o.init_script.rfind("window.__POSEDIT__ = { reminder: {\"id\":", 0), 0u);
    EXPECT_NE(
        o.init_script.find(
            R"("posX":0.25}, area: {"h":875,"w":1440,"x":0,"y":25}, monitors: [], placedByCompositor: false };)"),
        std::string::npos)
        << o.init_script;
}

TEST_F(AppWindowsTest, ASecondEditorRequestMovesTheOpenOneAndRestartsItsPage) {
    open_editor(R"({"x":0,"y":0,"w":800,"h":600})");
    f.shell.log.clear();
    open_editor(R"({"x":5,"y":6,"w":700,"h":500})");
    EXPECT_EQ(f.shell.windows.size(), 1u);
    EXPECT_EQ(f.shell.log, (std::vector<std::string>{
                               "posedit: size 700x500", "posedit: position 5,6",
                               "posedit: monitor of the compositor's choice", "emit posedit-init",
                               "posedit: on-top", "posedit: show", "posedit: focus"}));
    const std::string payload = models::Json::parse(f.shell.events.back().second);
    const auto parsed = models::Json::parse(payload);
    EXPECT_EQ(parsed["area"]["w"], 700);
    EXPECT_EQ(parsed["reminder"]["posX"], 0.25);
}

// The editor opens over the work area of the monitor the person works on,
// named to the window, else over the primary one's, left to the compositor,
// and lists every monitor's work area to move to.
TEST_F(AppWindowsTest, PositionEditorOpensOnTheMonitorInUseAndListsEveryMonitor) {
    const platform::Monitor left{
        .frame = {0, 0, 1920, 1080}, .work = {0, 0, 1920, 1040}, .scale = 1.0, .primary = true};
    const platform::Monitor right{
        .frame = {3840, 0, 5120, 2880}, .work = {3840, 64, 5120, 2816}, .scale = 2.0};
    struct Case {
        std::optional<platform::Point> working;
        int x, y, w, h;
        const char* monitor;
    };
    const Case cases[] = {
        {platform::Point{5000, 100}, 1920, 32, 2560, 1408, "posedit: monitor 1920,0 2560x1440"},
        {platform::Point{10, 10}, 0, 0, 1920, 1040, "posedit: monitor 0,0 1920x1080"},
        {std::nullopt, 0, 0, 1920, 1040, "posedit: monitor of the compositor's choice"},
    };
    for (const Case& c : cases) {
        f.shell.log.clear();
        f.shell.monitor_list = {left, right};
        f.shell.working = c.working;
        open_editor(R"({"x":0,"y":25,"w":1440,"h":875})");
        FakeWindow* w = f.shell.window("posedit");
        ASSERT_NE(w, nullptr);
        const auto& o = w->options();
        EXPECT_EQ(std::vector<int>({*o.x, *o.y, o.size.width, o.size.height}),
                  std::vector<int>({c.x, c.y, c.w, c.h}));
        EXPECT_EQ(std::count(f.shell.log.begin(), f.shell.log.end(), c.monitor), 1) << c.monitor;
        const std::string script = o.init_script;
        const auto at = script.find("monitors: ");
        const auto placed = script.find(", placedByCompositor: ");
        ASSERT_NE(at, std::string::npos);
        ASSERT_NE(placed, std::string::npos);
        const auto monitors = models::Json::parse(script.substr(at + 10, placed - at - 10));
        EXPECT_EQ(script.substr(placed + 22), c.working ? "false };" : "true };");
        EXPECT_EQ(monitors, models::Json::parse(R"([{"x":0,"y":0,"w":1920,"h":1040},
                                                    {"x":1920,"y":32,"w":2560,"h":1408}])"));
        w->close();
    }
}

// Moved by its page onto a monitor, the editor shows there whatever the
// compositor chose; an area that is no monitor's names none.
TEST_F(AppWindowsTest, TheEditorMovedOntoAMonitorIsNamedIt) {
    const platform::Monitor left{
        .frame = {0, 0, 1920, 1080}, .work = {0, 0, 1920, 1040}, .scale = 1.0, .primary = true};
    const platform::Monitor right{
        .frame = {3840, 0, 5120, 2880}, .work = {3840, 64, 5120, 2816}, .scale = 2.0};
    f.shell.monitor_list = {left, right};
    app_windows::pos_editor_moved(f.app,
                                  models::Json::parse(R"({"x":1920,"y":32,"w":2560,"h":1408})"));
    EXPECT_TRUE(f.shell.log.empty()) << "no editor open";
    open_editor("null");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"x":1920,"y":32,"w":2560,"h":1408})", "posedit: monitor 1920,0 2560x1440"},
        {R"({"x":0,"y":0,"w":1920,"h":1040})", "posedit: monitor 0,0 1920x1080"},
        {R"({"x":0,"y":0,"w":1920,"h":1080})", nullptr},
    };
    for (const auto& [area, named] : cases) {
        f.shell.log.clear();
        app_windows::pos_editor_moved(f.app, models::Json::parse(area));
        EXPECT_EQ(f.shell.log, named ? std::vector<std::string>{named} : std::vector<std::string>{})
            << area;
    }
}
