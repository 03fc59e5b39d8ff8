#include "core/tray.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace {

struct TrayTest : ::testing::Test {
    FakeTray& build(const std::string& language) {
        models::Settings s = f.state.settings();
        s.language = language;
        f.state.replace_settings(s);
        tray = tray::build(f.app);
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

TEST_F(TrayTest, MenuFollowsTheLanguageWithPauseChoicesAndEachReminderUnderTest) {
    FakeTray& en = build("en");
    EXPECT_EQ(en.options.id, "main");
    EXPECT_EQ(en.options.tooltip, "BLINKER health reminder");
    EXPECT_EQ(labels(en),
              (std::vector<std::string>{"open=Open settings", "pause=⏸ Pause", "resume=▶ Resume",
                                        "test=Test notification", "quit=Quit"}));
    EXPECT_EQ(en.label("pause-30"), "For 30 minutes");
    EXPECT_EQ(en.label("pause-resumed"), "Until resumed");
    EXPECT_FALSE(en.visible("resume"));
    const auto reminders = f.state.settings().reminders;
    for (std::size_t i = 0; i < tray::kTestItems; ++i) {
        const std::string id = "test-" + std::to_string(i);
        EXPECT_EQ(en.visible(id), i < reminders.size()) << id;
        if (i < reminders.size()) {
            EXPECT_EQ(en.label(id), reminders[i].emoji + " " + reminders[i].name);
        }
    }
    FakeTray& ko = build("ko");
    EXPECT_EQ(ko.options.tooltip, "BLINKER 건강 알림");
    EXPECT_EQ(labels(ko),
              (std::vector<std::string>{"open=설정 열기", "pause=⏸ 잠시 멈춤",
                                        "resume=▶ 다시 시작", "test=테스트 알림", "quit=종료"}));
}

TEST_F(TrayTest, PauseChoicesPauseUntilTheirTimeAndResumeShowsItself) {
    FakeTray& t = build("ko");
    const std::int64_t now = scheduler::local_now().unix_seconds;
    struct Case {
        const char* id;
        std::int64_t from;
        std::int64_t to;
    };
    const Case cases[] = {
        {"pause-30", now + 30 * 60, now + 30 * 60 + 5},
        {"pause-60", now + 60 * 60, now + 60 * 60 + 5},
        {"pause-tomorrow", now + 1, now + 24 * 3600 + 5},
        {"pause-resumed", 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(t.click(c.id)) << c.id;
        EXPECT_TRUE(f.state.pause.paused());
        EXPECT_GE(f.state.pause.load().until, c.from) << c.id;
        EXPECT_LE(f.state.pause.load().until, c.to) << c.id;
        EXPECT_TRUE(t.paused);
        EXPECT_TRUE(t.visible("resume"));
        EXPECT_FALSE(t.visible("pause"));
        EXPECT_NE(t.tooltip.find("일시 정지"), std::string::npos) << t.tooltip;
        ASSERT_TRUE(t.click("resume"));
        EXPECT_FALSE(f.state.pause.paused());
        EXPECT_FALSE(t.paused);
        EXPECT_TRUE(t.visible("pause"));
    }
}

TEST_F(TrayTest, TheTooltipSaysWhatComesNextOrWhyNothingDoes) {
    using Kind = scheduler::Status::Kind;
    const std::int64_t now = scheduler::local_now().unix_seconds;
    const auto status = [&](Kind kind, std::optional<std::int64_t> next_in,
                            std::int64_t paused_until = 0) {
        scheduler::Status s;
        s.kind = kind;
        s.now = now;
        s.paused_until = paused_until;
        if (next_in) {
            s.next = scheduler::Upcoming{{"물 마시기"}, now + *next_in};
        }
        return s;
    };
    struct Case {
        scheduler::Status status;
        const char* ko;
        const char* en;
    };
    const Case cases[] = {
        {status(Kind::running, 12 * 60), "물 마시기 · 12분 후", "물 마시기 · in 12 min"},
        {status(Kind::running, 11 * 60 + 1), "물 마시기 · 12분 후", "물 마시기 · in 12 min"},
        {status(Kind::running, 65 * 60), "물 마시기 · 1시간 5분 후", "물 마시기 · in 1 h 5 min"},
        {status(Kind::running, 0), "물 마시기 · 곧", "물 마시기 · now"},
        {status(Kind::running, std::nullopt), "예정된 알림 없음", "No reminders scheduled"},
        {status(Kind::paused, std::nullopt), "일시 정지됨", "Paused"},
        {status(Kind::away, std::nullopt), "자리 비움 · 돌아오면 다시 알려 드려요",
         "Away · reminders wait for your return"},
        {status(Kind::busy, 600), "전체 화면·방해 금지 · 알림을 잠시 보류해요",
         "Full screen or do not disturb · toasts wait"},
        {status(Kind::in_call, 600), "통화 중 · 알림 대기", "In a call · reminders wait"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tray::status_text("ko", c.status), c.ko);
        EXPECT_EQ(tray::status_text("en", c.status), c.en);
    }
    // Paused until a time: that time, today's or tomorrow's.
    const std::string until =
        tray::status_text("en", status(Kind::paused, std::nullopt, now + 30 * 60));
    EXPECT_TRUE(until.starts_with("Paused until ")) << until;
    EXPECT_EQ(until.size() == std::string("Paused until 12:34").size() ||
                  until.starts_with("Paused until tomorrow "),
              true)
        << until;
}

TEST_F(TrayTest, TestShowsTheChosenReminderEvenWhenDisabledOrPaused) {
    models::Settings s = f.state.settings();
    s.reminders[1].enabled = false;
    f.state.replace_settings(s);
    f.state.pause.pause(0);
    FakeTray& t = build("ko");
    ASSERT_TRUE(t.click("test-1"));
    EXPECT_TRUE(f.shell.log.empty());  // the toast comes in a later main-thread task
    f.shell.run_posted();
    ASSERT_NE(f.shell.window("notify"), nullptr);
    EXPECT_NE(f.shell.window("notify")->options().init_script.find(s.reminders[1].id),
              std::string::npos);
}

TEST_F(TrayTest, WithNoRemindersThereIsNoTestMenu) {
    f.state.replace_settings(models::Settings{});
    FakeTray& t = build("ko");
    EXPECT_FALSE(t.visible("test"));
    choose("test-0");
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

TEST_F(TrayTest, OpeningTheMenuMakesTheToastWindowReady) {
    build("ko");
    f.shell.tray->options.on_menu_opening();
    FakeWindow* toast = f.shell.window("notify");
    ASSERT_NE(toast, nullptr);
    EXPECT_FALSE(toast->options().visible);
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
    EXPECT_EQ(tray::build(f.app), nullptr);
}

// Core tests click through FakeTray; it lets through only what a person can reach.
TEST(FakeTrayTest, ClicksReachOnlyShownItemsWithoutChildren) {
    std::vector<std::string> chosen;
    FakeTray t({"main",
                "tip",
                {{"pause", "Pause ▸", {{"pause-30", "30 minutes", {}}}}, {"resume", "Resume", {}}},
                [&](const std::string& id) { chosen.push_back(id); },
                {},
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
