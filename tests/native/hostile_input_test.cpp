// Every command of the table against arguments a page should never send:
// missing, of the wrong type, tens of MiB large, nested 100000 levels deep,
// each in a page's message read by the bridge as the view host reads it.
// Each call is rejected with a short text naming the command and the
// argument, nothing changes, and the dispatcher goes on answering.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "core/commands.h"
#include "core/store.h"
#include "page_call.h"

namespace {

constexpr std::size_t kMiB = 1u << 20;
constexpr std::size_t kHuge = 40 * kMiB;
constexpr std::size_t kDeep = 100000;

enum class Type { string, boolean, record, any };

struct Argument {
    std::string name;
    Type type;
    std::string valid;
};

struct Command {
    std::string name;
    std::vector<Argument> arguments;
    std::size_t max_bytes = kMiB;  // the longest page message the command takes
};

const std::string kReminder = R"({"name":"n","kind":"daily"})";

std::vector<Command> command_table(const std::string& settings) {
    return {
        {"get_settings", {}},
        {"save_settings", {{"settings", Type::record, settings}}, 4 * kMiB},
        {"set_paused", {{"paused", Type::boolean, "true"}}},
        {"get_paused", {}},
        {"get_tray_shown", {}},
        {"open_settings", {}},
        {"preview_reminder", {{"reminder", Type::record, kReminder}}},
        {"open_pos_editor",
         {{"reminder", Type::record, kReminder},
          {"area", Type::any, R"({"x":0,"y":0,"w":800,"h":600})"}}},
        {"save_theme_image",
         {{"dataUrl", Type::string, R"("data:image/gif;base64,R0lGODlhAQABAAAAACw=")"}},
         16 * kMiB},
        {"pick_file", {{"kind", Type::string, R"("image")"}}},
        {"export_theme", {{"content", Type::string, R"("{}")"}}, 16 * kMiB},
        {"import_theme", {}},
        {"toast_done", {{"how", Type::string, R"("done")"}}},
        {"get_history_week", {}},
        {"clear_history", {}},
        {"export_history", {}},
    };
}

std::vector<std::string> wrong_types(Type type) {
    switch (type) {
        case Type::string:
            return {"1", "true", "null", "[]", "{}"};
        case Type::boolean:
            return {R"("true")", "1", "null", "[]", "{}"};
        case Type::record:
            return {R"("x")", "1", "true", "null", "[]"};
        case Type::any:
            return {};
    }
    return {};
}

std::string huge_string(std::size_t size) {
    return "\"" + std::string(size - 2, 'A') + "\"";
}

// An array of 40 long strings, at least `size` bytes: huge, yet quick to read.
std::string huge_array(std::size_t size) {
    const std::string item = huge_string(size / 40 + 2);
    std::string out = "[" + item;
    for (int i = 1; i < 40; ++i) {
        out += "," + item;
    }
    return out + "]";
}

std::string deep_arrays() {
    return std::string(kDeep, '[') + std::string(kDeep, ']');
}

std::string deep_objects() {
    std::string out;
    out.reserve(kDeep * 7);
    for (std::size_t i = 0; i < kDeep; ++i) {
        out += R"({"a":)";
    }
    out += "0";
    out.append(kDeep, '}');
    return out;
}

// The command's arguments with `name` given `value` (or left out when
// `value` is empty); the others keep their valid values.
std::string arguments_with(const Command& command, const std::string& name,
                           const std::string& value) {
    std::string out;
    out.reserve(value.size() + 256);
    out += '{';
    const auto member = [&](const std::string& key, const std::string& text) {
        if (out.size() > 1) {
            out += ',';
        }
        out.append("\"").append(key).append("\":").append(text);
    };
    bool placed = false;
    for (const Argument& a : command.arguments) {
        const bool replaced = a.name == name;
        placed = placed || replaced;
        if (!(replaced && value.empty())) {
            member(a.name, replaced ? value : a.valid);
        }
    }
    if (!placed) {
        member(name, value);
    }
    out += '}';
    return out;
}

struct Case {
    std::string command;
    std::string args;
    std::vector<std::string> expected;  // parts of the error text
};

std::string describe(const Case& c) {
    return c.command + " " + (c.args.size() > 200 ? c.args.substr(0, 200) + "..." : c.args);
}

struct HostileInput : ::testing::Test {
    HostileInput() {
        store::save(f.app.config_home, settings_before);
        file_before = read_text(settings_file);
        f.state.with_sched([](SchedState& s) { s.next_due["r1"] = 123; });
    }

    RecordingReply call(const std::string& name, const std::string& args) {
        auto reply = std::make_shared<RecordingReply>();
        dispatch_page_call(f.app, name, args, reply);
        reply->wait();
        return *reply;
    }

    // Rejected, naming what it should, and nothing changed.
    void expect_rejected(const Case& c) {
        SCOPED_TRACE(describe(c));
        const RecordingReply reply = call(c.command, c.args);
        EXPECT_EQ(reply.answers, 1);
        EXPECT_EQ(reply.error.rfind("command " + c.command + ": ", 0), 0u) << reply.error;
        for (const std::string& part : c.expected) {
            EXPECT_NE(reply.error.find(part), std::string::npos) << part << " in " << reply.error;
        }
        EXPECT_LT(reply.error.size(), 400u);

        EXPECT_EQ(f.state.settings(), settings_before);
        EXPECT_EQ(read_text(settings_file), file_before);
        EXPECT_EQ(f.state.with_sched([](SchedState& s) { return s.next_due; }),
                  (std::unordered_map<std::string, std::int64_t>{{"r1", 123}}));
        EXPECT_FALSE(f.state.pause.paused());
        EXPECT_EQ(f.shell.posted_count(), 0u);
        EXPECT_TRUE(f.shell.log.empty());
        EXPECT_TRUE(f.shell.dialogs.empty());
        EXPECT_TRUE(f.shell.login_item_calls.empty());
        EXPECT_FALSE(std::filesystem::exists(f.app.data_home));

        const RecordingReply still = call("get_settings", "null");
        EXPECT_TRUE(still.resolved());
        EXPECT_EQ(still.result, compact_before);
    }

    AppFixture f;
    const std::filesystem::path settings_file = store::settings_file(f.app.config_home);
    const models::Settings settings_before = f.state.settings();
    const std::string compact_before = models::settings_to_compact(settings_before);
    std::string file_before;
};

TEST_F(HostileInput, MissingOrIllTypedArgumentsAreRejected) {
    std::vector<Case> cases;
    for (const Command& command : command_table(compact_before)) {
        for (const Argument& a : command.arguments) {
            cases.push_back({command.name,
                             arguments_with(command, a.name, ""),
                             {"invalid argument " + a.name + ": missing"}});
            for (const std::string& wrong : wrong_types(a.type)) {
                cases.push_back({command.name,
                                 arguments_with(command, a.name, wrong),
                                 {"invalid argument " + a.name + ": "}});
            }
        }
        for (const char* not_an_object : {"[]", "1", R"("x")", "true"}) {
            cases.push_back({command.name, not_an_object, {"arguments must be a JSON object"}});
        }
    }
    for (const Case& c : cases) {
        expect_rejected(c);
    }
}

// Each command's arguments just above its limit: the page message is read
// whole before the command table sees its length.
TEST_F(HostileInput, ArgumentsTooLargeForTheirCommandAreRejectedBeforeTheCommandReadsThem) {
    for (const Command& command : command_table(compact_before)) {
        // One value at a time: each holds up to 16 MiB.
        for (const std::string& value :
             {huge_string(command.max_bytes + 1), huge_array(command.max_bytes + 1)}) {
            if (command.arguments.empty()) {
                expect_rejected(
                    {command.name, arguments_with(command, "x", value), {"arguments too large"}});
            }
            for (const Argument& a : command.arguments) {
                expect_rejected({command.name,
                                 arguments_with(command, a.name, value),
                                 {"invalid argument ", a.name, ": too large"}});
            }
        }
    }
    // Inside a record: one reminder's message.
    std::string big = arguments_with(command_table(compact_before)[1], "settings", compact_before);
    big.insert(big.find(R"("message":")") + 11, std::string(4 * kMiB, 'x'));
    expect_rejected({"save_settings", std::move(big), {"invalid argument settings: too large"}});
}

TEST_F(HostileInput, DeeplyNestedArgumentsAreRejectedNamingTheArgument) {
    const std::string values[] = {deep_arrays(), deep_objects()};
    std::vector<Case> cases;
    for (const Command& command : command_table(compact_before)) {
        for (const std::string& value : values) {
            if (command.arguments.empty()) {
                cases.push_back({command.name,
                                 arguments_with(command, "x", value),
                                 {"unreadable arguments: x: nested deeper than 512 levels"}});
            }
            for (const Argument& a : command.arguments) {
                cases.push_back({command.name,
                                 arguments_with(command, a.name, value),
                                 {"unreadable arguments: " + a.name + ": nested deeper than"}});
            }
        }
    }
    // Deep inside a record: a reminder's pass-through layout key.
    const std::string deep_reminder = R"({"name":"n","kind":"daily","layout":)" + values[0] + "}";
    cases.push_back({"preview_reminder",
                     R"({"reminder":)" + deep_reminder + "}",
                     {"unreadable arguments: reminder: nested deeper than"}});
    cases.push_back({"save_settings",
                     R"({"settings":{"reminders":[)" + deep_reminder + "]}}",
                     {"unreadable arguments: settings: nested deeper than"}});
    cases.push_back({"save_settings",
                     std::string(kDeep, '[') + std::string(kDeep, ']'),
                     {"unreadable arguments: [0]: nested deeper than"}});
    for (const Case& c : cases) {
        expect_rejected(c);
    }
}

TEST_F(HostileInput, TheDispatcherStillWorksAfterwards) {
    for (const std::string& args : {huge_string(kHuge), deep_arrays(), std::string("{")}) {
        EXPECT_FALSE(call("save_settings", args).error.empty());
    }
    models::Settings changed = settings_before;
    changed.theme = "black";
    EXPECT_TRUE(
        call("save_settings", R"({"settings":)" + models::settings_to_compact(changed) + "}")
            .resolved());
    EXPECT_EQ(store::load(f.app.config_home, "ko").settings.theme, "black");
    EXPECT_TRUE(call("set_paused", R"({"paused":true})").resolved());
    EXPECT_TRUE(f.state.pause.paused());
}

}  // namespace
