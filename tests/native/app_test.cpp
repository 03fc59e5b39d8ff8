#include "core/app.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/command_line.h"
#include "core/notify.h"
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
        return app::setup(
            shell, running,
            [this](AppHandle&) {
                ++scheduler_starts;
                return nullptr;
            },
            Starter::user);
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
    EXPECT_EQ(running.state->settings(), store::load(shell.config, "ko").settings);
    ASSERT_NE(shell.tray, nullptr);
    EXPECT_EQ(shell.tray->options.tooltip, "VELNO-Blinker 건강 알림");
    EXPECT_EQ(scheduler_starts, 1);
    EXPECT_TRUE(shell.windows.empty());
    EXPECT_EQ(shell.posted_count(), 0u);
}

TEST_F(AppTest, ADamagedSettingsFileIsKeptAndThePersonToldWhereOnce) {
    const auto folder = dir.path() / "config" / "VELNO-Blinker";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "settings.json") << R"({"language":"en","reminders":[{"name":)";
    ASSERT_TRUE(setup());
    ASSERT_EQ(shell.messages.size(), 1u);
    const std::string& told = shell.messages[0];
    EXPECT_TRUE(told.starts_with("The settings file was damaged")) << told;
    std::filesystem::path kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("settings.json.damaged-")) {
            kept = entry.path();
        }
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(told.find(kept.string()), std::string::npos) << told;
    EXPECT_EQ(running.state->settings().language, "en");
    EXPECT_EQ(shell.tray->options.tooltip, "VELNO-Blinker health reminder");

    // The defaults took the damaged file's place, in its language.
    app::Running again;
    shell.messages.clear();
    ASSERT_TRUE(app::setup(
        shell, again, [](AppHandle&) { return nullptr; }, Starter::user));
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_EQ(again.state->settings().language, "en");
}

TEST_F(AppTest, EveryStartMakesTheLoginItemFollowTheStoredFlag) {
    for (bool autostart : {true, false}) {
        models::Settings s;
        s.autostart = autostart;
        s.language = "en";
        store::save(shell.config, s);
        shell.login_item_calls.clear();
        app::Running fresh;
        ASSERT_TRUE(app::setup(
            shell, fresh, [](AppHandle&) { return nullptr; }, Starter::user));
        EXPECT_EQ(shell.login_item_calls, std::vector<bool>{autostart});
        EXPECT_EQ(shell.tray->options.tooltip, "VELNO-Blinker health reminder");
    }
}

// The login session starts the program with the entry's arguments, and the
// program must read them as a start at login.
TEST_F(AppTest, TheLoginItemStartsTheProgramAsTheLoginSessionsStart) {
    ASSERT_TRUE(setup());
    const std::vector<std::string_view> arguments(shell.login_item_arguments.begin(),
                                                  shell.login_item_arguments.end());
    ASSERT_FALSE(arguments.empty());
    const command_line::Request request = command_line::parse(arguments);
    EXPECT_EQ(request.kind, command_line::Request::Kind::run);
    EXPECT_TRUE(request.at_login);
    EXPECT_FALSE(request.open_settings);
    EXPECT_FALSE(request.needs_running);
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
    shell.command_handler({"get_paused", nlohmann::json::object(), 2}, reply);
    EXPECT_EQ(reply->result, "false");
}

TEST_F(AppTest, AMonitorUnpluggedUnderTheToastEndsIt) {
    ASSERT_TRUE(setup());
    AppHandle& app = *running.handle;
    notify::show_requested_async(app, models::Reminder::make_new());
    shell.run_posted();
    ASSERT_TRUE(app.toasts.on_show());
    ASSERT_TRUE(shell.on_monitors_changed);
    shell.monitor_list = {{.frame = {1920, 0, 1920, 1080},
                           .work = {1920, 0, 1920, 1040},
                           .scale = 1.0,
                           .primary = true}};
    shell.on_monitors_changed();
    shell.run_posted();
    EXPECT_FALSE(app.toasts.on_show());
}

TEST_F(AppTest, WithoutATrayStartUpFailsAndTheSchedulerDoesNotStart) {
    shell.fail_tray = true;
    EXPECT_FALSE(setup());
    EXPECT_EQ(scheduler_starts, 0);
}

TEST_F(AppTest, StartUpRemovesOnlyTheTemporariesOurOwnWritesLeft) {
    const auto settings = dir.path() / "config" / "VELNO-Blinker";
    const auto images = dir.path() / "data" / "com.velno-blinker.app" / "theme-images";
    const auto outside = dir.path() / "outside.txt";
    write_text(outside, "not ours");
    struct Case {
        std::filesystem::path path;
        enum { file, folder, link } kind;
        bool removed;
    };
    const Case cases[] = {
        {settings / ".settings.json.tmp-Ab12Cz", Case::file, true},
        {settings / ".settings.json.tmp-000000", Case::file, true},
        // What a person names a copy of their settings is theirs.
        {settings / "settings.json.bak", Case::file, false},
        {settings / "settings.json.backup", Case::file, false},
        {settings / "settings.json.old123", Case::file, false},
        {settings / "settings.json.Ab12Cz", Case::file, false},
        {settings / ".settings.json.tmp-Ab12C", Case::file, false},
        {settings / ".settings.json.tmp-Ab12C-", Case::file, false},
        {settings / ".settings.json.tmp-Ab12Cz7", Case::file, false},
        {settings / "settings.json.tmp-Ab12Cz", Case::file, false},
        {settings / ".notes.json.tmp-Ab12Cz", Case::file, false},
        {settings / ".settings.json.tmp-LnK111", Case::link, false},
        {settings / ".settings.json.tmp-Dir111", Case::folder, false},
        {images / ".bg-1f.png.tmp-Ab12Cz", Case::file, true},
        {images / ".bg-0123456789abcdef.webp.tmp-xY9zZ0", Case::file, true},
        {images / ".bg-9.jpg.tmp-aaaaaa", Case::file, true},
        {images / ".bg-9.gif.tmp-AAAAAA", Case::file, true},
        {images / "bg-1f.png", Case::file, false},
        {images / "bg-1f.png.Ab12Cz", Case::file, false},
        {images / ".bg-1F.png.tmp-Ab12Cz", Case::file, false},
        {images / ".bg-1f.bmp.tmp-Ab12Cz", Case::file, false},
        {images / ".bg-.png.tmp-Ab12Cz", Case::file, false},
        {images / ".bg-10123456789abcdef.png.tmp-Ab12Cz", Case::file, false},
        {images / ".settings.json.tmp-Ab12Cz", Case::file, false},
        {images / ".bg-2f.png.tmp-LnK111", Case::link, false},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(c.path.parent_path());
        if (c.kind == Case::file) {
            write_text(c.path, "partly written");
        } else if (c.kind == Case::folder) {
            std::filesystem::create_directory(c.path);
        } else {
            std::filesystem::create_symlink(outside, c.path);
        }
    }
    ASSERT_TRUE(setup());
    for (const Case& c : cases) {
        EXPECT_EQ(
            std::filesystem::symlink_status(c.path).type() == std::filesystem::file_type::not_found,
            c.removed)
            << c.path.filename();
    }
    EXPECT_EQ(read_text(outside), "not ours");
}

TEST_F(AppTest, StartUpRemovesTheTemporariesBesideTheTargetOfALinkedSettingsFile) {
    const auto settings = dir.path() / "config" / "VELNO-Blinker";
    const auto dotfiles = dir.path() / "dotfiles";
    std::filesystem::create_directories(settings);
    write_text(dotfiles / "blinker.json", "{}");
    std::filesystem::create_symlink(dotfiles / "blinker.json", settings / "settings.json");
    write_text(dotfiles / ".blinker.json.tmp-Ab12Cz", "partly written");
    write_text(dotfiles / ".other.json.tmp-Ab12Cz", "someone else's");
    write_text(dotfiles / "blinker.json.old123", "a copy");

    ASSERT_TRUE(setup());
    EXPECT_FALSE(std::filesystem::exists(dotfiles / ".blinker.json.tmp-Ab12Cz"));
    EXPECT_TRUE(std::filesystem::exists(dotfiles / ".other.json.tmp-Ab12Cz"));
    EXPECT_TRUE(std::filesystem::exists(dotfiles / "blinker.json.old123"));
    EXPECT_TRUE(std::filesystem::is_symlink(settings / "settings.json"));
}

TEST_F(AppTest, TeardownWritesTheSettingsStillQueued) {
    ASSERT_TRUE(setup());
    models::Settings changed = running.state->settings();
    changed.theme = "melon";
    running.settings_writer->save(shell.config, changed, [](std::error_code) {});
    app::teardown(running);
    EXPECT_EQ(store::load(shell.config, "ko").settings.theme, "melon");
}

TEST_F(AppTest, LaterLaunchesActOnTheRunningInstance) {
    ASSERT_TRUE(setup());
    app::act(running, "pause 30");
    EXPECT_TRUE(running.state->pause.paused());
    const std::int64_t until = running.state->pause.load().until;
    const std::int64_t now = scheduler::local_now().unix_seconds;
    EXPECT_GE(until, now + 29 * 60);
    EXPECT_LE(until, now + 30 * 60);
    EXPECT_TRUE(shell.tray->visible("resume"));
    app::act(running, "resume");
    EXPECT_FALSE(running.state->pause.paused());
    app::act(running, "pause");
    EXPECT_EQ(running.state->pause.load().until, 0);
    app::act(running, "pause -5");  // not a message a launch sends: ignored
    app::act(running, "reboot");
    EXPECT_TRUE(running.state->pause.paused());

    app::act(running, "test");
    app::act(running, "activate");
    shell.run_posted();
    EXPECT_NE(shell.window("notify"), nullptr);
    EXPECT_NE(shell.window("settings"), nullptr);

    app::act(running, "quit");
    EXPECT_EQ(shell.exited_with, 0);
}
