#include "core/commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "app_fixture.h"
#include "core/app_windows.h"
#include "core/notify.h"
#include "core/store.h"
#include "core/tray.h"
#include "page_call.h"
#include "private_mount.h"

namespace {

struct CommandsTest : ::testing::Test {
    RecordingReply call(const std::string& name, const std::string& args = "{}") {
        auto reply = std::make_shared<RecordingReply>();
        dispatch_page_call(f.app, name, args, reply);
        EXPECT_TRUE(reply->wait()) << name;
        EXPECT_EQ(reply->answers, 1) << name;
        return *reply;
    }

    std::string settings_arg(const models::Settings& s) {
        return R"({"settings":)" + models::settings_to_compact(s) + "}";
    }

    AppFixture f;
};

}  // namespace

TEST_F(CommandsTest, GetToastAnswersTheToastOnShowOrNull) {
    EXPECT_EQ(call("get_toast").result, "null");
    models::Reminder water = models::Reminder::make_new();
    water.id = "water";
    notify::show_notification_async(f.app, water);
    f.shell.run_posted();
    EXPECT_EQ(call("get_toast").result, notify::toast_payload(water));
    notify::toast_left(f.app, history::Kind::done);
    EXPECT_EQ(call("get_toast").result, "null");
}

TEST_F(CommandsTest, GetSettingsReturnsTheLiveDocumentCompact) {
    RecordingReply reply = call("get_settings");
    EXPECT_TRUE(reply.resolved());
    EXPECT_EQ(reply.result, models::settings_to_compact(f.state.settings()));
    EXPECT_TRUE(call("get_settings", "null").resolved());
}

TEST_F(CommandsTest, SaveSettingsReplacesStoresAppliesLoginItemAndRestartsIntervals) {
    f.state.with_sched([](SchedState& s) { s.next_due["r1"] = 123; });
    models::Settings changed = f.state.settings();
    changed.theme = "black";
    changed.autostart = true;
    std::string args = settings_arg(changed);
    // A pass-through key given out of order comes back sorted.
    args.replace(args.find(R"("dim":false)"), 11, R"("dim":false,"zeta":1,"alpha":2)");

    RecordingReply reply = call("save_settings", args);
    EXPECT_TRUE(reply.resolved());
    EXPECT_EQ(reply.result, "null");

    EXPECT_EQ(f.state.settings().theme, "black");
    EXPECT_EQ(store::load(f.app.config_home, "ko").settings, f.state.settings());
    EXPECT_EQ(f.shell.login_item_calls, std::vector<bool>{true});
    EXPECT_TRUE(f.state.with_sched([](SchedState& s) { return s.next_due.empty(); }));
    EXPECT_NE(call("get_settings").result.find(R"("dim":false,"alpha":2,"zeta":1})"),
              std::string::npos);
}

TEST_F(CommandsTest, SaveSucceedsWhenTheLoginItemCannotBeChanged) {
    f.shell.login_item_works = false;
    EXPECT_TRUE(call("save_settings", settings_arg(f.state.settings())).resolved());
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CommandsTest, SavesOntoAFullDiskOrIntoAReadOnlyFolderAreRefusedAndKeepTheOldFiles) {
    const std::string old_picture = R"({"dataUrl":"data:image/png;base64,b2xkIHBpY3R1cmU="})";
    const std::string new_picture = R"({"dataUrl":"data:image/png;base64,bmV3IHBpY3R1cmU="})";
    models::Settings changed = f.state.settings();
    changed.theme = "melon";
    changed.reminders[0].message = std::string(8192, 'm');  // more than a page
    auto use = [this](const std::filesystem::path& root) {
        f.app.config_home = root / "config";
        f.app.data_home = root / "data";
    };
    auto images = [this] { return f.app.data_home / "com.velno-blinker.app" / "theme-images"; };

    struct Fault {
        const char* what;
        const char* reason;
    };
    for (const Fault& fault : {Fault{"full", "디스크에 남은 공간이 없습니다"},
                               Fault{"read-only", "읽기 전용 저장소라 쓸 수 없습니다"}}) {
        SCOPED_TRACE(fault.what);
        const bool full = std::string_view(fault.what) == "full";
        const std::filesystem::path dir = f.dir.path() / fault.what;
        std::filesystem::create_directories(dir);
        const models::Settings old = f.state.settings();
        // The settings and one picture as they were before the fault.
        std::string picture;
        auto prepare = [&] {
            ASSERT_TRUE(call("save_settings", settings_arg(old)).resolved());
            const RecordingReply stored = call("save_theme_image", old_picture);
            ASSERT_NE(stored.result, "null");
            picture = std::filesystem::path(nlohmann::json::parse(stored.result).get<std::string>())
                          .filename();
        };
        std::string why_not;
        std::unique_ptr<PrivateMount> mount;
        if (full) {
            mount = PrivateMount::tmpfs(dir, 64 * 1024, why_not);
            if (mount) {
                use(mount->path());
                prepare();
                fill_up(mount->path() / "filler");
            }
        } else {
            use(dir);
            prepare();
            mount = PrivateMount::read_only(dir, why_not);
            if (mount) {
                use(mount->path());
            }
        }
        if (!mount) {
            GTEST_SKIP() << why_not;
        }
        const std::filesystem::path file = store::settings_file(f.app.config_home);
        const std::string file_before = read_text(file);
        ASSERT_EQ(file_before, models::settings_to_file_text(old));

        // The reason goes into a sentence in the settings' language (Korean).
        const RecordingReply refused = call("save_settings", settings_arg(changed));
        EXPECT_EQ(refused.error, fault.reason);
        EXPECT_EQ(read_text(file), file_before);
        EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"settings.json"});
        // The app answers on, with the change it could not store.
        const RecordingReply now = call("get_settings");
        EXPECT_TRUE(now.resolved());
        EXPECT_EQ(now.result, models::settings_to_compact(changed));

        EXPECT_EQ(call("save_theme_image", new_picture).result, "null");
        EXPECT_EQ(names_in(images()), std::vector<std::string>{picture});
        EXPECT_EQ(read_text(images() / picture), "old picture");

        if (full) {
            // Once there is room again, the next save goes through.
            std::filesystem::remove(mount->path() / "filler");
            EXPECT_TRUE(call("save_settings", settings_arg(changed)).resolved());
            EXPECT_EQ(store::load(f.app.config_home, "ko").settings, changed);
        }
        f.state.replace_settings(old);
    }
}

TEST_F(CommandsTest, BadArgumentsRejectNamingCommandAndArgumentAndChangeNothing) {
    store::save(f.app.config_home, f.state.settings());
    const models::Settings before = f.state.settings();
    f.state.with_sched([](SchedState& s) { s.next_due["r1"] = 123; });
    struct Case {
        const char* command;
        const char* args;
        const char* error_mentions;
    };
    const Case cases[] = {
        {"save_settings", R"({"settings":{"reminders":[{"name":"x"}]}})", "reminders[0].kind"},
        {"save_settings", R"({})", "argument settings: missing"},
        {"save_settings", R"({"settings":[]})", "argument settings"},
        {"save_settings", R"({"settings":{"theme":1}})", "theme"},
        {"save_settings", R"({"settings":{"theme":"a","theme":"b"}})",
         "unreadable arguments: settings.theme: key repeated"},
        {"save_settings", R"("text")", "must be a JSON object"},
        {"set_paused", R"({"paused":"yes"})", "argument paused: expected a boolean"},
        {"set_paused", R"({})", "argument paused: missing"},
        {"preview_reminder", R"({"reminder":{"kind":"daily"}})", "reminder.name"},
        {"open_pos_editor", R"({"reminder":{"name":"n","kind":"daily"}})", "argument area"},
    };
    for (const Case& c : cases) {
        RecordingReply reply = call(c.command, c.args);
        EXPECT_FALSE(reply.error.empty()) << c.command << " " << c.args;
        EXPECT_NE(reply.error.find(std::string("command ") + c.command), std::string::npos)
            << reply.error;
        EXPECT_NE(reply.error.find(c.error_mentions), std::string::npos) << reply.error;
    }
    EXPECT_EQ(f.state.settings(), before);
    EXPECT_EQ(store::load(f.app.config_home, "ko").settings, before);
    EXPECT_FALSE(f.state.pause.paused());
    EXPECT_TRUE(f.shell.login_item_calls.empty());
    EXPECT_EQ(f.shell.posted_count(), 0u);
    EXPECT_EQ(f.state.with_sched([](SchedState& s) { return s.next_due.size(); }), 1u);
}

TEST_F(CommandsTest, UnknownCommandsAreRejectedAndRunNothing) {
    for (const char* name : {"delete_everything", "GET_SETTINGS", ""}) {
        RecordingReply reply = call(name);
        EXPECT_NE(reply.error.find("unknown command"), std::string::npos);
    }
    EXPECT_TRUE(f.shell.log.empty());
}

TEST_F(CommandsTest, PauseFlagIsSetAndRead) {
    EXPECT_EQ(call("get_paused").result, "false");
    EXPECT_EQ(call("set_paused", R"({"paused":true})").result, "null");
    EXPECT_TRUE(f.state.pause.paused());
    EXPECT_EQ(call("get_paused").result, "true");
}

TEST_F(CommandsTest, WindowCommandsAnswerBeforeAnyWindowWork) {
    EXPECT_EQ(call("open_settings").result, "null");
    EXPECT_EQ(
        call("preview_reminder", R"({"reminder":{"name":"n","kind":"daily","posX":0.3}})").result,
        "null");
    EXPECT_EQ(
        call("open_pos_editor", R"({"reminder":{"name":"n","kind":"daily"},"area":null})").result,
        "null");
    EXPECT_TRUE(f.shell.log.empty());
    EXPECT_EQ(f.shell.run_posted(), 3);
    ASSERT_NE(f.shell.window("settings"), nullptr);
    ASSERT_NE(f.shell.window("notify"), nullptr);
    ASSERT_NE(f.shell.window("posedit"), nullptr);
    EXPECT_NE(f.shell.window("notify")->options().init_script.find(R"("posX":0.3)"),
              std::string::npos);
}

TEST_F(CommandsTest, ALanguageChangeRelabelsTheTrayAndTheSettingsWindowAtOnce) {
    const auto tray = tray::build(f.app);
    app_windows::show_settings(f.app);
    models::Settings changed = f.state.settings();
    changed.language = "en";
    changed.reminders[0].name = "Water";
    ASSERT_TRUE(call("save_settings", settings_arg(changed)).resolved());
    EXPECT_EQ(f.shell.tray->label("open"), "Open settings");
    EXPECT_EQ(f.shell.tray->label("pause-60"), "For 1 hour");
    EXPECT_EQ(f.shell.tray->label("test-0"), changed.reminders[0].emoji + " Water");
    EXPECT_EQ(f.shell.log.back(), "settings: title VELNO-Blinker — Health Reminder");
}

// Between checks the tooltip is computed afresh after every change; it names
// every reminder due at the soonest time and keeps a hold the last check found.
TEST_F(CommandsTest, TheTooltipIsRightAtOnceAfterASnoozeASaveOrAPause) {
    models::Settings s;
    s.language = "ko";
    for (const auto& [id, name] : {std::pair{"water", "물 마시기"}, {"stretch", "스트레칭"}}) {
        models::Reminder r = models::Reminder::make_new();
        r.id = id;
        r.name = name;
        r.kind = "interval";
        r.interval_minutes = 12;
        r.start_time.clear();  // no window: always active
        r.end_time.clear();
        s.reminders.push_back(r);
    }
    f.state.replace_settings(s);
    const std::unique_ptr<platform::Tray> tray = tray::build(f.app);
    ASSERT_NE(tray, nullptr);
    const std::string& tooltip = f.shell.tray->tooltip;
    // The line for `names` due `in` seconds from now (or from a second ago,
    // should the clock have ticked since the call).
    const auto next = [&](std::vector<std::string> names, std::int64_t in) {
        const std::int64_t now = scheduler::local_now().unix_seconds;
        for (const std::int64_t then : {now, now - 1}) {
            scheduler::Status expected;
            expected.now = then;
            expected.next = scheduler::Upcoming{names, then + in};
            if (tray::status_text("ko", expected) == tooltip) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(next({"물 마시기", "스트레칭"}, 12 * 60)) << tooltip;

    call("snooze_reminder", R"({"id":"stretch"})");
    EXPECT_TRUE(next({"스트레칭"}, 10 * 60)) << tooltip;

    call("set_paused", R"({"paused":true})");
    EXPECT_EQ(tooltip, "일시 정지됨");
    call("set_paused", R"({"paused":false})");
    EXPECT_TRUE(next({"스트레칭"}, 10 * 60)) << tooltip;

    scheduler::Status busy;
    busy.kind = scheduler::Status::Kind::busy;
    tray::show_check(f.app, busy);
    s.reminders[0].name = "물";
    call("save_settings", settings_arg(s));
    EXPECT_EQ(tooltip, tray::status_text("ko", busy));
}
