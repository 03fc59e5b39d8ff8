// The native reading of page messages and the scripts written into pages.
#include "platform/bridge/bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_shell.h"

namespace {

using namespace platform;
using bridge::Action;

TEST(Bridge, CommandCallsCarryTheirArgumentsReadAndEventsTheirJsonText) {
    const std::string call = R"({"op":"invoke","name":"save_settings","args":{"b":[1],"a":null}})";
    auto parsed = bridge::parse(call);
    ASSERT_TRUE(parsed) << parsed.error();
    const auto& invoke = std::get<platform::CommandCall>(*parsed);
    EXPECT_EQ(invoke.name, "save_settings");
    EXPECT_EQ(invoke.args, nlohmann::json::parse(R"({"a":null,"b":[1]})"));
    EXPECT_EQ(invoke.bytes, call.size());

    parsed = bridge::parse(R"({"op":"emit","event":"posedit-done","payload":"[1,\"x\"]"})");
    const auto& emit = std::get<bridge::Emit>(*parsed);
    EXPECT_EQ(emit.event, "posedit-done");
    EXPECT_EQ(emit.payload, R"([1,"x"])");
}

TEST(Bridge, WindowCallsAreRead) {
    struct Case {
        const char* text;
        Action action;
        double x, y;
        bool on_top;
    };
    const Case cases[] = {
        {R"({"op":"window","action":"show"})", Action::show, 0, 0, false},
        {R"({"op":"window","action":"startDragging"})", Action::start_dragging, 0, 0, false},
        {R"({"op":"window","action":"setSize","width":384,"height":428.5})", Action::set_size, 384,
         428.5, false},
        {R"({"op":"window","action":"setPosition","x":-20,"y":10})", Action::set_position, -20, 10,
         false},
        {R"({"op":"window","action":"setAlwaysOnTop","value":true})", Action::set_always_on_top, 0,
         0, true},
        {R"({"op":"window","action":"innerSize"})", Action::inner_size, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = bridge::parse(c.text);
        ASSERT_TRUE(parsed) << parsed.error();
        const auto& call = std::get<bridge::WindowCall>(*parsed);
        EXPECT_EQ(call.action, c.action);
        EXPECT_EQ(call.x, c.x);
        EXPECT_EQ(call.y, c.y);
        EXPECT_EQ(call.on_top, c.on_top);
    }
}

TEST(Bridge, MalformedMessagesAreRejectedWithAText) {
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "malformed bridge message"},
        {"[1]", "malformed bridge message"},
        {R"({"op":"launch"})", "malformed bridge message"},
        {R"({"op":"invoke","name":"x"})", "malformed command call"},
        {R"({"op":"invoke","name":1,"args":{}})", "malformed command call"},
        {R"({"op":"invoke","name":"x","args":{oops}})", "malformed bridge message"},
        {R"({"op":"invoke","name":"x","name":"y","args":{}})", "malformed command call"},
        {R"({"op":"invoke","name":"x","args":{"a":1},"args":{}})", "malformed command call"},
        {R"({"op":"invoke","name":"x","args":{"s":{"theme":"a","theme":"b"}}})",
         "command x: unreadable arguments: s.theme: key repeated"},
        {R"({"op":"window","action":"show","action":"hide"})", "malformed bridge message"},
        {R"j({"op":"emit","event":"e","payload":"alert(1)"})j", "malformed event"},
        {R"({"op":"window","action":"maximize"})", "unknown window operation"},
        {R"({"op":"window","action":"setSize","width":"1","height":2})",
         "setSize needs a LogicalSize with a width and a height"},
        {R"({"op":"window","action":"setSize","width":-1,"height":2})",
         "setSize needs a LogicalSize with a width and a height"},
        {R"({"op":"window","action":"setPosition","x":1})",
         "setPosition needs a LogicalPosition with an x and a y"},
        {R"({"op":"window","action":"setAlwaysOnTop","value":1})",
         "setAlwaysOnTop needs a boolean"},
        {R"({"op":"window","action":"setInputRegion"})",
         "setInputRegion needs null or a list of up to 64 rectangles"},
        {R"({"op":"window","action":"setInputRegion","rects":[{"x":0,"y":0,"width":-1,"height":1}]})",
         "setInputRegion needs rectangles with an x, a y, a width and a height"},
        {R"({"op":"window","action":"setInputRegion","rects":[{"x":1e9,"y":0,"width":1,"height":1}]})",
         "setInputRegion needs rectangles with an x, a y, a width and a height"},
    };
    for (const auto& [text, error] : cases) {
        const auto parsed = bridge::parse(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error(), error) << text;
    }
}

// Values nested this deep would be copied, compared and written recursively
// past the stack: no such value leaves the bridge.
TEST(Bridge, MessagesNestedTooDeepAreRejectedCallsNamingTheCommandAndTheArgument) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::pair<std::string, std::string> cases[] = {
        {R"({"op":"invoke","name":"x","args":{"area":)" + deep + "}}",
         "command x: unreadable arguments: area: nested deeper than 512 levels"},
        {R"({"op":"invoke","args":)" + deep + R"(,"name":"x"})",
         "command x: unreadable arguments: [0]: nested deeper than 512 levels"},
        {R"({"op":"invoke","name":"x","args":{},"extra":)" + deep + "}", "malformed command call"},
        {R"({"op":"window","action":"show","extra":)" + deep + "}", "malformed bridge message"},
    };
    for (const auto& [text, error] : cases) {
        const auto parsed = bridge::parse(text);
        ASSERT_FALSE(parsed) << text.substr(0, 60);
        EXPECT_EQ(parsed.error(), error) << text.substr(0, 60);
    }
}

TEST(Bridge, OnlyJsonPayloadsAreWrittenIntoPages) {
    EXPECT_EQ(
        bridge::dispatch_script("notify-payload", R"("{\"id\":1}")"),
        R"(window.__BLINKER__ && window.__BLINKER__.__dispatch("notify-payload", "{\"id\":1}");)");
    EXPECT_EQ(bridge::dispatch_script("e\"v", "null"),
              R"(window.__BLINKER__ && window.__BLINKER__.__dispatch("e\"v", null);)");
    for (const char* payload : {"alert(1)", "1);alert(2", "", "{\"a\":1} //"}) {
        EXPECT_EQ(bridge::dispatch_script("e", payload), std::nullopt) << payload;
    }
}

TEST(Bridge, TheStartScriptSetsTheShellObjectUpForItsLabelBeforeTheInitScript) {
    const std::string script = bridge::start_script("no\"tify", "window.__PAYLOAD__ = {};");
    const auto call = script.find(R"(("no\"tify");)");
    const auto init = script.find("window.__PAYLOAD__ = {};");
    ASSERT_NE(call, std::string::npos);
    ASSERT_NE(init, std::string::npos);
    EXPECT_LT(call, init);
    EXPECT_NE(script.find("__BLINKER__"), std::string::npos);
}

// A window and its application that write down what a page asked of them.
class RecordingPage final : public bridge::Page {
  public:
    void run_command(platform::CommandCall call, std::shared_ptr<platform::Reply> answer) override {
        log.push_back("command " + call.name + " " + call.args.dump());
        answer->resolve("7");
    }
    void emit(const std::string& event, const std::string& payload) override {
        log.push_back("emit " + event + " " + payload);
    }
    void show_from_page() override { log.push_back("show"); }
    void hide() override { log.push_back("hide"); }
    void close() override { log.push_back(reply_settled() ? "close" : "close before the answer"); }
    void minimize() override { log.push_back("minimize"); }
    void start_dragging() override { log.push_back("drag"); }
    void set_size(double w, double h) override {
        log.push_back("size " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
    }
    void set_position(double x, double y) override {
        log.push_back("position " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void set_always_on_top(bool on_top) override { log.push_back(on_top ? "above" : "normal"); }
    void set_input_region(std::optional<std::vector<Rect>> region) override {
        std::string text = "input";
        for (const Rect& r : region.value_or(std::vector<Rect>{{-1, -1, -1, -1}})) {
            text += " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                    std::to_string(r.width) + "x" + std::to_string(r.height);
        }
        log.push_back(region ? text : "input everywhere");
    }
    int scale() const override { return 2; }
    std::pair<int, int> logical_size() const override { return {300, 200}; }

    bool reply_settled() const { return reply && reply->answers == 1; }

    std::vector<std::string> log;
    std::shared_ptr<RecordingReply> reply;
};

TEST(Bridge, EachPageMessageIsCarriedOutAndAnsweredOnce) {
    struct Case {
        const char* text;
        const char* logged;  // "" for nothing
        const char* result;
        const char* error;
    };
    const Case cases[] = {
        {R"({"op":"invoke","name":"get_settings","args":{}})", "command get_settings {}", "7", ""},
        {R"({"op":"emit","event":"posedit-done","payload":"1"})", "emit posedit-done 1", "null",
         ""},
        {R"({"op":"window","action":"show"})", "show", "null", ""},
        {R"({"op":"window","action":"hide"})", "hide", "null", ""},
        {R"({"op":"window","action":"minimize"})", "minimize", "null", ""},
        {R"({"op":"window","action":"startDragging"})", "drag", "null", ""},
        {R"({"op":"window","action":"setSize","width":320,"height":240})", "size 320x240", "null",
         ""},
        {R"({"op":"window","action":"setPosition","x":-5,"y":9})", "position -5,9", "null", ""},
        {R"({"op":"window","action":"setAlwaysOnTop","value":true})", "above", "null", ""},
        // Grown to whole pixels: no part of what the page named lets clicks through.
        {R"({"op":"window","action":"setInputRegion","rects":[{"x":22,"y":16,"width":300,"height":200},{"x":-4.5,"y":0.5,"width":10,"height":2.2}]})",
         "input 22,16 300x200 -5,0 11x3", "null", ""},
        {R"({"op":"window","action":"setInputRegion","rects":[]})", "input", "null", ""},
        {R"({"op":"window","action":"setInputRegion","rects":null})", "input everywhere", "null",
         ""},
        // Closing destroys the page that waits for the answer: it goes first.
        {R"({"op":"window","action":"close"})", "close", "null", ""},
        {R"({"op":"window","action":"innerSize"})", "", R"({"height":400,"width":600})", ""},
        {R"({"op":"window","action":"scaleFactor"})", "", "2", ""},
        {R"({"op":"window","action":"setSize","width":-1,"height":2})", "", "",
         "setSize needs a LogicalSize with a width and a height"},
        {"{oops", "", "", "malformed bridge message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingPage page;
        page.reply = std::make_shared<RecordingReply>();
        bridge::deliver(c.text, page, page.reply);
        EXPECT_EQ(page.log,
                  *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
        EXPECT_EQ(page.reply->answers, 1);
        EXPECT_EQ(page.reply->result, c.result);
        EXPECT_EQ(page.reply->error, c.error);
    }
}

}  // namespace
