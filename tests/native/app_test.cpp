#include "core/app.h"

#include <gtest/gtest.h>

#include "core/store.h"
#include "fake_shell.h"
#include "temp_dir.h"

namespace {

struct AppTest : ::testing::Test {
    AppTest() {
        shell.config = dir.path() / "config";
        shell.data = dir.path() / "data";
    }

    bool setup() {
        return app::setup(shell, running, [this](AppHandle&) { ++scheduler_starts; });
    }

    TempDir dir;
    FakeShell shell;
    app::Running running;
    int scheduler_starts = 0;
};

}  // namespace

TEST_F(AppTest, FirstStartWritesTheSettingsBuildsTheTrayAndOpensNoWindow) {
    ASSERT_TRUE(setup());
    const auto file = dir.path() / "config" / "VELNO-Blinker" / "settings.json";
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(running.state->settings(), store::load(shell.config));
    ASSERT_NE(shell.tray, nullptr);
    EXPECT_EQ(shell.tray->options.tooltip, "BLINKER 건강 알림");
    EXPECT_EQ(scheduler_starts, 1);
    EXPECT_TRUE(shell.windows.empty());
    EXPECT_EQ(shell.posted_count(), 0u);
}

TEST_F(AppTest, EveryStartMakesTheLoginItemFollowTheStoredFlag) {
    for (bool autostart : {true, false}) {
        models::Settings s;
        s.autostart = autostart;
        s.language = "en";
        store::save(shell.config, s);
        shell.login_item_calls.clear();
        app::Running fresh;
        ASSERT_TRUE(app::setup(shell, fresh, [](AppHandle&) {}));
        EXPECT_EQ(shell.login_item_calls, std::vector<bool>{autostart});
        EXPECT_EQ(shell.tray->options.tooltip, "BLINKER health reminder");
    }
}

TEST_F(AppTest, ExitRequestsAreRefusedUntilQuit) {
    ASSERT_TRUE(setup());
    shell.request_exit(0);
    shell.request_exit(1);
    EXPECT_FALSE(shell.exited_with);
    shell.tray->options.on_menu("quit");
    EXPECT_EQ(shell.exited_with, 0);
}

TEST_F(AppTest, PagesReachTheCommandTable) {
    ASSERT_TRUE(setup());
    auto reply = std::make_shared<RecordingReply>();
    shell.command_handler("get_paused", "{}", reply);
    EXPECT_EQ(reply->result, "false");
}

TEST_F(AppTest, WithoutATrayStartUpFailsAndTheSchedulerDoesNotStart) {
    shell.fail_tray = true;
    EXPECT_FALSE(setup());
    EXPECT_EQ(scheduler_starts, 0);
}
