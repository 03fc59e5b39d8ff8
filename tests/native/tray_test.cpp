#include "core/tray.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace {

struct TrayTest : ::testing::Test {
    FakeTray& build(const std::string& language) {
        tray = tray::build(f.app, language);
        EXPECT_NE(tray, nullptr);
        return *f.shell.tray;
    }

    void choose(const std::string& id) { f.shell.tray->options.on_menu(id); }

    AppFixture f;
    std::unique_ptr<platform::Tray> tray;
};

std::vector<std::string> labels(const FakeTray& t) {
    std::vector<std::string> out;
    for (const auto& item : t.options.items) {
        out.push_back(item.id + "=" + item.label);
    }
    return out;
}

}  // namespace

TEST_F(TrayTest, MenuAndTooltipFollowTheStartUpLanguage) {
    FakeTray& en = build("en");
    EXPECT_EQ(en.options.id, "main");
    EXPECT_EQ(en.options.tooltip, "BLINKER health reminder");
    EXPECT_EQ(labels(en), (std::vector<std::string>{"open=Open settings", "pause=⏸ Pause",
                                                    "test=Test notification", "quit=Quit"}));
    for (const char* other : {"ko", "EN", ""}) {
        FakeTray& ko = build(other);
        EXPECT_EQ(ko.options.tooltip, "BLINKER 건강 알림");
        EXPECT_EQ(labels(ko), (std::vector<std::string>{"open=설정 열기", "pause=⏸ 잠시 멈춤",
                                                        "test=테스트 알림", "quit=종료"}));
    }
}

TEST_F(TrayTest, PauseTogglesAndRelabelsInTheCurrentLanguage) {
    FakeTray& t = build("ko");
    choose("pause");
    EXPECT_TRUE(f.state.paused.load());
    EXPECT_EQ(t.label("pause"), "▶ 다시 시작");

    models::Settings english = f.state.settings();
    english.language = "en";
    f.state.replace_settings(english);
    choose("pause");
    EXPECT_FALSE(f.state.paused.load());
    EXPECT_EQ(t.label("pause"), "⏸ Pause");
    EXPECT_EQ(t.label("open"), "설정 열기");
}

TEST_F(TrayTest, TestShowsTheFirstReminderEvenWhenDisabledOrPaused) {
    models::Settings s = f.state.settings();
    s.reminders[0].enabled = false;
    f.state.replace_settings(s);
    f.state.paused.store(true);
    build("ko");
    choose("test");
    EXPECT_TRUE(f.shell.log.empty());  // the toast comes in a later main-thread task
    f.shell.run_posted();
    ASSERT_NE(f.shell.window("notify"), nullptr);
    EXPECT_NE(f.shell.window("notify")->options().init_script.find(s.reminders[0].id),
              std::string::npos);
}

TEST_F(TrayTest, TestWithNoRemindersDoesNothing) {
    f.state.replace_settings(models::Settings{});
    build("ko");
    choose("test");
    EXPECT_EQ(f.shell.run_posted(), 0);
}

TEST_F(TrayTest, OpenAndLeftClickOpenTheSettingsWindowOnce) {
    build("ko");
    choose("open");
    f.shell.tray->options.on_activate();
    f.shell.run_posted();
    EXPECT_EQ(f.shell.windows.size(), 1u);
    EXPECT_EQ(f.shell.window("settings")->options().title, "BLINKER — 건강 알림");
}

TEST_F(TrayTest, QuitIsTheOnlyWayOut) {
    f.shell.set_exit_filter([this] { return f.state.quitting.load(); });
    build("ko");
    choose("unknown");
    f.shell.request_exit(0);
    EXPECT_FALSE(f.shell.exited_with);
    choose("quit");
    EXPECT_TRUE(f.state.quitting.load());
    EXPECT_EQ(f.shell.exited_with, 0);
}

TEST_F(TrayTest, FailureToCreateTheTrayIsReported) {
    f.shell.fail_tray = true;
    EXPECT_EQ(tray::build(f.app, "ko"), nullptr);
}

// Core tests click through FakeTray; it lets through only what a person can reach.
TEST(FakeTrayTest, ClicksReachOnlyShownItemsWithoutChildren) {
    std::vector<std::string> chosen;
    FakeTray t({"main",
                "tip",
                {{"pause", "Pause ▸", {{"pause-30", "30 minutes", {}}}}, {"resume", "Resume", {}}},
                [&](const std::string& id) { chosen.push_back(id); },
                {}});
    t.set_visible("resume", false);
    struct Case {
        const char* id;
        bool reached;
    };
    for (const Case c : {Case{"pause-30", true}, Case{"pause", false}, Case{"resume", false},
                         Case{"nothing", false}}) {
        EXPECT_EQ(t.click(c.id), c.reached) << c.id;
    }
    t.set_visible("pause", false);
    t.set_visible("resume", true);
    EXPECT_FALSE(t.click("pause-30"));
    EXPECT_TRUE(t.click("resume"));
    EXPECT_EQ(chosen, (std::vector<std::string>{"pause-30", "resume"}));
    EXPECT_EQ(t.label("pause-30"), "30 minutes");
}
