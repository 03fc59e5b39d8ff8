// The view host's protocol without a display: frames over a real socket pair,
// window options on the wire, and the host's dispatcher against the
// recording shell (windows it did not create and calls it did not make are
// ignored).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fake_shell.h"
#include "platform/viewhost/channel.h"
#include "platform/viewhost/frame.h"
#include "platform/viewhost/protocol.h"
#include "platform/viewhost/view_host.h"
#include "platform/viewhost/window_options.h"

namespace {

using nlohmann::json;
using platform::viewhost::Channel;
using platform::viewhost::encode_frame;
using platform::viewhost::FrameReader;
using platform::viewhost::kMaxFrame;
using platform::viewhost::ViewHost;

std::string header(std::uint32_t size) {
    return {static_cast<char>(size >> 24), static_cast<char>((size >> 16) & 0xff),
            static_cast<char>((size >> 8) & 0xff), static_cast<char>(size & 0xff)};
}

TEST(ViewHostFrames, FramesComeOutWholeHoweverTheBytesArrive) {
    const std::vector<std::string> texts = {R"({"type":"create","id":1})", "{}",
                                            R"({"text":"물 마시기 \u0000 \n"})"};
    std::string stream;
    for (const auto& text : texts) {
        stream += encode_frame(text);
    }
    std::vector<json> objects;
    for (const auto& text : texts) {
        objects.push_back(json::parse(text));
    }
    for (std::size_t chunk : {stream.size(), std::size_t{1}, std::size_t{5}}) {
        FrameReader reader;
        std::vector<json> out;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            reader.feed(std::string_view(stream).substr(at, chunk));
            while (auto frame = reader.next()) {
                out.push_back(*frame);
            }
        }
        reader.finish();
        EXPECT_EQ(out, objects) << "chunks of " << chunk;
        EXPECT_EQ(reader.error(), "");
    }
}

TEST(ViewHostFrames, BrokenStreamsAreRefusedAndStayRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"oversized", header(kMaxFrame + 1) + "{}", "oversized frame (67108865 bytes)"},
        {"huge", header(0xffffffff), "oversized frame (4294967295 bytes)"},
        {"cut in the header", header(2).substr(0, 3), "truncated frame"},
        {"cut in the body", header(10) + "{\"a\":", "truncated frame"},
        {"not JSON", encode_frame("{nope"), "a frame that is not a JSON object"},
        {"not an object", encode_frame("[1,2]"), "a frame that is not a JSON object"},
        {"a repeated key",
         encode_frame(R"({"type":"invoke","args":{"paused":true,"paused":false}})"),
         "a frame with a repeated key: args.paused"},
        {"nested too deep",
         encode_frame(R"({"args":{"a":)" + std::string(600, '[') + std::string(600, ']') + "}}"),
         "a frame nested too deep: args: nested deeper than 512 levels"},
    };
    for (const auto& c : cases) {
        FrameReader reader;
        reader.feed(c.bytes);
        EXPECT_EQ(reader.next(), std::nullopt) << c.what;
        reader.finish();
        EXPECT_EQ(reader.error(), c.error) << c.what;
        reader.feed(encode_frame("{}"));
        EXPECT_EQ(reader.next(), std::nullopt) << c.what << ": a refused stream stays refused";
    }
}

// A channel on one end of a real socket pair; the test writes raw bytes to
// the other end, as a misbehaving host would.
struct ChannelEnd {
    ChannelEnd() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        peer = fds[1];
        channel = std::make_unique<Channel>(
            fds[0], [this](const json& m) { received.push_back(m); },
            [this](const std::string& reason) { closed = reason; });
    }
    ~ChannelEnd() {
        if (peer >= 0) {
            close(peer);
        }
    }
    void write_raw(const std::string& bytes) const {
        ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void hang_up() {
        close(peer);
        peer = -1;
    }
    // Runs the main loop until the channel has closed.
    void run_until_closed() {
        while (!closed) {
            g_main_context_iteration(nullptr, TRUE);
        }
    }

    int peer = -1;
    std::unique_ptr<Channel> channel;
    std::vector<json> received;
    std::optional<std::string> closed;
};

TEST(ViewHostChannel, MessagesArriveThenACleanEndHasNoReason) {
    ChannelEnd end;
    end.write_raw(encode_frame(R"({"type":"windows","in_use":true})") + encode_frame("{}"));
    end.hang_up();
    end.run_until_closed();
    EXPECT_EQ(end.received,
              (std::vector<json>{{{"type", "windows"}, {"in_use", true}}, json::object()}));
    EXPECT_EQ(*end.closed, "");
    EXPECT_FALSE(end.channel->open());
}

TEST(ViewHostChannel, ATruncatedOrOversizedFrameFromThePeerClosesTheChannel) {
    for (const auto& [bytes, reason] :
         {std::pair{header(100) + "{}", "truncated frame"},
          std::pair{header(kMaxFrame + 1), "oversized frame (67108865 bytes)"}}) {
        ChannelEnd end;
        end.write_raw(bytes);
        if (std::string(reason) == "truncated frame") {
            end.hang_up();
        }
        end.run_until_closed();
        EXPECT_EQ(*end.closed, reason);
        EXPECT_TRUE(end.received.empty());
        end.channel->send({{"type", "emit"}});  // a closed channel sends nothing and lives on
    }
}

TEST(ViewHostChannel, WhatOneEndSendsTheOtherReceives) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    std::vector<json> got;
    Channel a(
        fds[0], [](const json&) {}, [](const std::string&) {});
    Channel b(
        fds[1], [&](const json& m) { got.push_back(m); }, [](const std::string&) {});
    // Larger than a socket buffer: the rest waits for the socket to drain.
    const json big = {{"args", std::string(3 << 20, 'x')}};
    a.send(big);
    a.send({{"n", 2}});
    while (got.size() < 2) {
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_EQ(got, (std::vector<json>{big, {{"n", 2}}}));
}

TEST(ViewHostWindowOptions, OptionsSurviveTheWireAndIncompleteOnesAreRefused) {
    platform::WindowOptions o;
    o.label = "notify";
    o.page = "index.html?view=notify";
    o.title = "BLINKER";
    o.size = {300, 120};
    o.x = -20;
    o.y = 40;
    o.max_size = platform::Size{800, 600};
    o.visible = false;
    o.ahead_of_need = true;
    o.shown_by_page = true;
    o.transparent = true;
    o.decorations = false;
    o.overlay = true;
    o.focused = false;
    o.skip_taskbar = true;
    o.init_script = "window.__PAYLOAD__ = {};";
    const json wire = platform::viewhost::to_json(o);
    const auto back = platform::viewhost::window_options_from_json(json::parse(wire.dump()));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(platform::viewhost::to_json(*back), wire);
    EXPECT_FALSE(back->min_size.has_value());

    const std::pair<const char*, const char*> missing[] = {
        {"label", R"("label" is not a string)"},
        {"page", R"("page" is not a string)"},
        {"size", R"("size" is not a size)"},
        {"visible", R"("visible" is not a boolean)"},
        {"init_script", R"("init_script" is not a string)"},
    };
    for (const auto& [key, reason] : missing) {
        json broken = wire;
        broken.erase(key);
        const auto read = platform::viewhost::window_options_from_json(broken);
        ASSERT_FALSE(read) << key;
        EXPECT_EQ(read.error(), reason);
    }
    json empty_label = wire;
    empty_label["label"] = "";
    EXPECT_EQ(platform::viewhost::window_options_from_json(empty_label).error(),
              R"("label" is empty)");
}

namespace protocol = platform::viewhost::protocol;

TEST(ViewHostMessages, EveryMessageReadsBackAsItWasWritten) {
    platform::WindowOptions options;
    options.label = "notify";
    options.page = "index.html?view=notify";
    options.shown_by_page = true;
    const std::vector<protocol::ToHost> to_host = {
        protocol::Create{1, options},
        protocol::Op{2, protocol::Show{}},
        protocol::Op{2, protocol::Hide{}},
        protocol::Op{2, protocol::Close{}},
        protocol::Op{2, protocol::Focus{}},
        protocol::Op{2, protocol::Unminimize{}},
        protocol::Op{2, protocol::SetSize{320, 240.5}},
        protocol::Op{2, protocol::SetPosition{-1440, 25}},
        protocol::Op{2, protocol::SetMonitor{platform::Rect{-1280, 0, 1280, 800}}},
        protocol::Op{2, protocol::SetMonitor{}},
        protocol::Op{2, protocol::SetTitle{"물 마시기"}},
        protocol::Op{2, protocol::SetAlwaysOnTop{true}},
        protocol::Emit{"settings-changed", R"({"a":1})"},
        protocol::Reply{3, true, "[1]"},
        protocol::Reply{4, false, "refused"},
        protocol::Probe{5, protocol::Probe::What::eval, "settings", "return 1;"},
        protocol::Probe{6, protocol::Probe::What::navigate, "notify", "https://example.org/"},
    };
    const std::vector<protocol::FromHost> from_host = {
        protocol::Invoke{7, {"save_settings", {{"settings", {{"theme", "soda"}}}}, 52}},
        protocol::Invoke{8, {"get_settings", nullptr, 0}},
        protocol::Created{8, "x11:0x3a00007"},
        protocol::OnScreen{8},
        protocol::Windows{{1, 2}, true},
        protocol::Probed{9, {platform::viewhost::ProbeError::script, "TypeError"}},
    };
    for (const auto& message : to_host) {
        const json wire = json::parse(protocol::write(message).dump());
        const auto back = protocol::read_to_host(wire);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->index(), message.index()) << wire;
        EXPECT_EQ(protocol::write(*back), wire);
    }
    for (const auto& message : from_host) {
        const json wire = json::parse(protocol::write(message).dump());
        const auto back = protocol::read_from_host(wire);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->index(), message.index()) << wire;
        EXPECT_EQ(protocol::write(*back), wire);
    }
}

// The names are the wire form both ends speak: each operation keeps its own,
// whatever the order of the Action variant.
TEST(ViewHostMessages, EachWindowOperationTravelsUnderItsOwnName) {
    const std::pair<protocol::Action, json> cases[] = {
        {protocol::Show{}, {{"op", "show"}}},
        {protocol::Hide{}, {{"op", "hide"}}},
        {protocol::Close{}, {{"op", "close"}}},
        {protocol::Focus{}, {{"op", "focus"}}},
        {protocol::Unminimize{}, {{"op", "unminimize"}}},
        {protocol::SetSize{320, 240}, {{"op", "set_size"}, {"width", 320}, {"height", 240}}},
        {protocol::SetPosition{-5, 7}, {{"op", "set_position"}, {"x", -5}, {"y", 7}}},
        {protocol::SetMonitor{}, {{"op", "set_monitor"}, {"frame", nullptr}}},
        {protocol::SetTitle{"t"}, {{"op", "set_title"}, {"title", "t"}}},
        {protocol::SetAlwaysOnTop{true}, {{"op", "set_always_on_top"}, {"on_top", true}}},
    };
    for (const auto& [action, members] : cases) {
        json wire = members;
        wire["type"] = "op";
        wire["id"] = 4;
        EXPECT_EQ(protocol::write(protocol::Op{4, action}), wire);
        const auto back = protocol::read_to_host(wire);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(std::get<protocol::Op>(*back).action.index(), action.index()) << wire;
    }
}

TEST(ViewHostMessages, AFrameThatIsNoMessageIsRefusedWithItsReason) {
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"type", "resize"}, {"id", 1}}, R"(unknown message type "resize")"},
        {json::object(), R"(unknown message type "")"},
        {{{"type", "op"}, {"id", "1"}, {"op", "hide"}}, R"(op message: "id" is not an integer)"},
        {{{"type", "op"}, {"id", 1}, {"op", "spin"}}, R"(op message: "op" is not a known name)"},
        {{{"type", "op"}, {"id", 1}, {"op", "set_size"}, {"x", 3}, {"y", 4}},
         R"(op message: "width" is not a number)"},
        {{{"type", "op"},
          {"id", 1},
          {"op", "set_monitor"},
          {"frame", {{"x", 0.5}, {"y", 0}, {"width", 1280}, {"height", 800}}}},
         R"(op message: "frame" is not null or a rectangle of whole numbers)"},
        {{{"type", "op"}, {"id", 1}, {"op", "set_monitor"}},
         R"(op message: "frame" is not null or a rectangle of whole numbers)"},
        {{{"type", "create"}, {"id", 1}, {"options", {{"label", ""}}}},
         R"(create message: "options" is not complete window options: "page" is not a string)"},
        {{{"type", "reply"}, {"call", 1}, {"ok", "yes"}, {"text", "1"}},
         R"(reply message: "ok" is not a boolean)"},
    };
    for (const auto& [frame, reason] : cases) {
        const auto read = protocol::read_to_host(frame);
        ASSERT_FALSE(read) << frame;
        EXPECT_EQ(read.error(), reason) << frame;
    }
    const std::vector<std::pair<json, std::string>> from_host = {
        {{{"type", "windows"}, {"closed", {1, "2"}}, {"in_use", true}},
         R"(windows message: "closed" is not an array of integers)"},
        {{{"type", "invoke"}, {"call", 1}, {"name", "get_settings"}, {"bytes", 2}},
         R"(invoke message: "args" is not a value)"},
        {{{"type", "invoke"}, {"call", 1}, {"name", "get_settings"}, {"args", {}}, {"bytes", -2}},
         R"(invoke message: "bytes" is not a byte count)"},
    };
    for (const auto& [frame, reason] : from_host) {
        const auto read = protocol::read_from_host(frame);
        ASSERT_FALSE(read) << frame;
        EXPECT_EQ(read.error(), reason) << frame;
    }
}

class ViewHostDispatch : public ::testing::Test {
  protected:
    ViewHostDispatch()
        : host_(
              shell_,
              [this](const platform::viewhost::protocol::FromHost& m) {
                  sent_.push_back(platform::viewhost::protocol::write(m));
              },
              [this] { return in_use_; }, nullptr) {}

    void create(long long id, const std::string& label) {
        platform::WindowOptions o;
        o.label = label;
        o.page = "index.html?view=" + label;
        o.size = {100, 100};
        host_.handle({{"type", "create"}, {"id", id}, {"options", platform::viewhost::to_json(o)}});
    }

    FakeShell shell_;
    std::vector<json> sent_;
    bool in_use_ = true;
    ViewHost host_;
};

TEST_F(ViewHostDispatch, OperationsReachOnlyWindowsThisHostCreated) {
    create(1, "settings");
    create(1, "notify");  // an id already in use creates nothing
    host_.handle({{"type", "op"}, {"id", 1}, {"op", "set_size"}, {"width", 320}, {"height", 240}});
    host_.handle({{"type", "op"}, {"id", 1}, {"op", "set_always_on_top"}, {"on_top", true}});
    host_.handle({{"type", "op"},
                  {"id", 1},
                  {"op", "set_monitor"},
                  {"frame", {{"x", -1280}, {"y", 0}, {"width", 1280}, {"height", 800}}}});
    host_.handle({{"type", "op"}, {"id", 1}, {"op", "set_monitor"}, {"frame", nullptr}});
    host_.handle({{"type", "op"}, {"id", 7}, {"op", "hide"}});
    host_.handle({{"type", "op"}, {"id", "1"}, {"op", "hide"}});
    host_.handle({{"type", "op"}, {"id", 1}, {"op", "close"}});
    create(2, "settings");
    // Id 1 was closed; a new window of its label must not answer to it.
    host_.handle({{"type", "op"}, {"id", 1}, {"op", "show"}});
    host_.handle({{"type", "op"}, {"id", 2}, {"op", "focus"}});
    EXPECT_EQ(shell_.log,
              (std::vector<std::string>{"settings: create", "settings: size 320x240",
                                        "settings: on-top", "settings: monitor -1280,0 1280x800",
                                        "settings: monitor of the compositor's choice",
                                        "settings: close", "settings: create", "settings: focus"}));
}

TEST_F(ViewHostDispatch, ClosedWindowsAndTheInUseChangeAreReported) {
    in_use_ = false;
    create(1, "notify");
    create(2, "settings");
    sent_.clear();
    shell_.window("notify")->close();
    host_.windows_changed();
    in_use_ = true;
    host_.windows_changed();
    host_.windows_changed();  // nothing new: nothing sent
    shell_.fail_window_creation = true;
    create(3, "posedit");
    EXPECT_EQ(sent_,
              (std::vector<json>{{{"type", "windows"}, {"closed", {1}}, {"in_use", false}},
                                 {{"type", "windows"}, {"closed", json::array()}, {"in_use", true}},
                                 {{"type", "windows"}, {"closed", {3}}, {"in_use", true}}}));
}

TEST_F(ViewHostDispatch, CommandCallsGoOutAndOnlyTheirOwnRepliesSettleThem) {
    auto first = std::make_shared<RecordingReply>();
    auto second = std::make_shared<RecordingReply>();
    shell_.command_handler({"get_settings", json::object(), 2}, first);
    shell_.command_handler({"save", {{"a", 1}}, 7}, second);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1],
              json::parse(R"({"type":"invoke","call":2,"name":"save","args":{"a":1},"bytes":7})"));
    const json call1 = sent_[0]["call"];
    host_.handle({{"type", "reply"}, {"call", 99}, {"ok", true}, {"text", "1"}});
    host_.handle({{"type", "reply"}, {"call", call1}, {"ok", true}, {"text", R"({"x":1})"}});
    host_.handle({{"type", "reply"}, {"call", call1}, {"ok", true}, {"text", "2"}});
    host_.handle({{"type", "reply"}, {"call", 2}, {"ok", true}, {"text", "not json"}});
    EXPECT_EQ(first->answers, 1);
    EXPECT_EQ(first->result, R"({"x":1})");
    EXPECT_EQ(second->answers, 1);
    EXPECT_EQ(second->error, "malformed reply from the tray process");
}

TEST_F(ViewHostDispatch, EventsReachThePagesAndProbesWithoutAHookAreRefused) {
    host_.handle({{"type", "emit"}, {"event", "settings-changed"}, {"payload", "{}"}});
    host_.handle({{"type", "probe"}, {"call", 4}, {"what", "list"}, {"label", ""}, {"text", ""}});
    EXPECT_EQ(shell_.events.size(), 1u);
    EXPECT_EQ(shell_.events[0].first, "settings-changed");
    EXPECT_EQ(sent_.back(), json::parse(R"({"type":"probed","call":4,"error":"no_window",
                                           "text":"no test hook in this build"})"));
}

}  // namespace
