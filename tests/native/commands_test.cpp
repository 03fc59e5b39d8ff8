#include "core/commands.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "core/store.h"

namespace {

struct CommandsTest : ::testing::Test {
    RecordingReply call(const std::string& name, const std::string& args = "{}") {
        auto reply = std::make_shared<RecordingReply>();
        commands::dispatch(f.app, name, args, reply);
        EXPECT_EQ(reply->answers, 1) << name;
        return *reply;
    }

    std::string settings_arg(const models::Settings& s) {
        return R"({"settings":)" + models::settings_to_compact(s) + "}";
    }

    AppFixture f;
};

}  // namespace

TEST_F(CommandsTest, GetSettingsReturnsTheLiveDocumentCompact) {
    RecordingReply reply = call("get_settings");
    EXPECT_TRUE(reply.resolved());
    EXPECT_EQ(reply.result, models::settings_to_compact(f.state.settings()));
    EXPECT_TRUE(call("get_settings", "").resolved());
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
    EXPECT_EQ(store::load(f.app.config_home), f.state.settings());
    EXPECT_EQ(f.shell.login_item_calls, std::vector<bool>{true});
    EXPECT_TRUE(f.state.with_sched([](SchedState& s) { return s.next_due.empty(); }));
    EXPECT_NE(call("get_settings").result.find(R"("dim":false,"alpha":2,"zeta":1})"),
              std::string::npos);
}

TEST_F(CommandsTest, SaveSucceedsWhenTheLoginItemCannotBeChanged) {
    f.shell.login_item_works = false;
    EXPECT_TRUE(call("save_settings", settings_arg(f.state.settings())).resolved());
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
        {"save_settings", R"({"settings":)", "unreadable arguments: [json.exception.parse_error"},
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
    EXPECT_EQ(store::load(f.app.config_home), before);
    EXPECT_FALSE(f.state.paused.load());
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
    EXPECT_TRUE(f.state.paused.load());
    EXPECT_EQ(call("get_paused").result, "true");
}

TEST_F(CommandsTest, WindowCommandsAnswerBeforeAnyWindowWork) {
    EXPECT_EQ(call("open_settings").result, "null");
    EXPECT_EQ(call("preview_reminder", R"({"reminder":{"name":"n","kind":"daily","posX":0.3}})")
                  .result,
              "null");
    EXPECT_EQ(call("open_pos_editor", R"({"reminder":{"name":"n","kind":"daily"},"area":null})")
                  .result,
              "null");
    EXPECT_TRUE(f.shell.log.empty());
    EXPECT_EQ(f.shell.run_posted(), 3);
    ASSERT_NE(f.shell.window("settings"), nullptr);
    ASSERT_NE(f.shell.window("notify"), nullptr);
    ASSERT_NE(f.shell.window("posedit"), nullptr);
    EXPECT_NE(f.shell.window("notify")->options().init_script.find(R"("posX":0.3)"),
              std::string::npos);
}
