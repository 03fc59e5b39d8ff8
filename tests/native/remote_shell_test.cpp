// The tray process's forwarding shell against view hosts: the real host's
// dispatcher run in this process over its end of a socket pair, or a
// stand-in whose end the test holds. A real child process stands for each
// host's pid.
#include "platform/viewhost/remote_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "fake_shell.h"
#include "platform/viewhost/channel.h"
#include "platform/viewhost/frame.h"
#include "platform/viewhost/protocol.h"
#include "platform/viewhost/view_host.h"
#include "run_until.h"

extern char** environ;

namespace {

using nlohmann::json;
using platform::viewhost::RemoteShell;
using platform::viewhost::StartedHost;

// One host as the tray process sees it: our end of its socket and a process.
struct StandInHost {
    int socket = -1;  // the host's end
    pid_t pid = -1;
    platform::viewhost::FrameReader reader;

    ~StandInHost() {
        if (socket >= 0) {
            close(socket);
        }
        end_signal();
    }

    void send(const json& message) { write_all(platform::viewhost::encode_frame(message.dump())); }
    void write_all(const std::string& bytes) {
        ASSERT_EQ(write(socket, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void end() {
        close(socket);
        socket = -1;
    }

    // What the shell has sent so far.
    std::vector<json> received() {
        char buffer[4096];
        ssize_t n;
        while ((n = read(socket, buffer, sizeof buffer)) > 0) {
            reader.feed({buffer, static_cast<std::size_t>(n)});
        }
        std::vector<json> out;
        while (auto message = reader.next()) {
            out.push_back(*message);
        }
        return out;
    }

    // Ends the process with SIGTERM and answers the signal it died of:
    // SIGKILL when the shell had killed it already.
    int end_signal() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status_, 0);
            pid = -1;
        }
        return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    }

  private:
    int status_ = 0;
};

// A forwarding shell whose hosts are stand-ins, released as soon as no
// window is in use.
struct Session {
    Session() : shell(local, {[this] { return start(); }, std::chrono::seconds(0)}) {}

    std::optional<StartedHost> start() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return std::nullopt;
        }
        auto host = std::make_unique<StandInHost>();
        host->socket = ends[1];
        fcntl(host->socket, F_SETFL, O_NONBLOCK);
        char sleep[] = "sleep";
        char minute[] = "60";
        char* argv[] = {sleep, minute, nullptr};
        if (posix_spawnp(&host->pid, "sleep", nullptr, nullptr, argv, environ) != 0) {
            return std::nullopt;
        }
        hosts.push_back(std::move(host));
        return StartedHost{hosts.back()->pid, ends[0]};
    }

    platform::Window* open(const std::string& label) {
        platform::WindowOptions options;
        options.label = label;
        return shell.create_window(options);
    }

    // Lets the host `host` go as the release does: it said no window is in
    // use, and the (immediate) release took it. Its channel is retired but
    // not yet reaped when this returns.
    void release(StandInHost& host) {
        host.send({{"type", "windows"}, {"closed", json::array()}, {"in_use", false}});
        ASSERT_TRUE(run_until([&] { return shell.find_window("settings") == nullptr; }));
    }

    static void drain() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    FakeShell local;
    std::deque<std::unique_ptr<StandInHost>> hosts;
    RemoteShell shell;
};

struct RemoteShellTest : ::testing::Test, Session {};

// A child process that stands for a host's pid until the test ends it.
pid_t stand_in_process() {
    char sleep[] = "sleep";
    char minute[] = "60";
    char* argv[] = {sleep, minute, nullptr};
    pid_t pid = -1;
    return posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// The view host's dispatcher in this process, its windows on a recording
// shell; any of them not made ready ahead of need is in use.
struct InProcessHost {
    InProcessHost(int socket, pid_t process) : pid(process) {
        channel = std::make_unique<platform::viewhost::Channel>(
            socket, [this](const json& frame) { host->handle(frame); },
            [this](const std::string&) { ended = true; });
        host = std::make_unique<platform::viewhost::ViewHost>(
            windows,
            [this](const platform::viewhost::protocol::FromHost& message) {
                channel->send(platform::viewhost::protocol::write(message));
            },
            [this] {
                return std::any_of(windows.windows.begin(), windows.windows.end(),
                                   [](const auto& w) { return !w->options().ahead_of_need; });
            },
            nullptr);
    }
    ~InProcessHost() {
        dies();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // As a crash does: the socket closes, pending page calls go unanswered.
    void dies() {
        host.reset();
        channel.reset();
    }

    FakeShell windows;
    bool ended = false;  // the tray process let it go
    pid_t pid;
    std::unique_ptr<platform::viewhost::ViewHost> host;
    std::unique_ptr<platform::viewhost::Channel> channel;
};

// A forwarding shell over in-process hosts, released as soon as none says a
// window is in use; the core answers page calls when the test says.
struct InProcessSession {
    InProcessSession() : shell(local, {[this] { return start(); }, std::chrono::seconds(0)}) {
        shell.set_command_handler(
            [this](platform::CommandCall call, std::shared_ptr<platform::Reply> r) {
                held.emplace_back(std::move(call), std::move(r));
            });
    }

    std::optional<StartedHost> start() {
        int ends[2];
        const pid_t pid = stand_in_process();
        if (pid < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return std::nullopt;
        }
        hosts.push_back(std::make_unique<InProcessHost>(ends[1], pid));
        return StartedHost{pid, ends[0]};
    }

    platform::Window* open(const std::string& label, bool ahead_of_need = false) {
        platform::WindowOptions options;
        options.label = label;
        options.ahead_of_need = ahead_of_need;
        platform::Window* window = shell.create_window(options);
        EXPECT_TRUE(run_until([&] { return hosts.back()->windows.find_window(label) != nullptr; }))
            << label;
        return window;
    }

    // A page of the newest host calls `name`; its answer lands in the result.
    std::shared_ptr<RecordingReply> page_calls(const std::string& name,
                                               json args = json::object()) {
        auto reply = std::make_shared<RecordingReply>();
        hosts.back()->windows.command_handler({name, std::move(args), 64}, reply);
        return reply;
    }

    FakeShell local;
    std::deque<std::unique_ptr<InProcessHost>> hosts;
    std::vector<std::pair<platform::CommandCall, std::shared_ptr<platform::Reply>>> held;
    RemoteShell shell;
};

}  // namespace

TEST(RemoteShellWithAHost, PageCallsRoundTripAndAHostThatDiesMidCallMakesWayForANewOne) {
    InProcessSession s;
    ASSERT_NE(s.open("settings"), nullptr);
    const auto first = s.page_calls("save_settings", {{"settings", {{"theme", "soda"}}}});
    ASSERT_TRUE(run_until([&] { return s.held.size() == 1; }));
    EXPECT_EQ(s.held[0].first.name, "save_settings");
    EXPECT_EQ(s.held[0].first.args, json::parse(R"({"settings":{"theme":"soda"}})"));
    EXPECT_EQ(s.held[0].first.bytes, 64u);
    s.held[0].second->resolve(R"({"a":1})");
    s.local.run_posted();
    ASSERT_TRUE(run_until([&] { return first->answers > 0; }));
    EXPECT_EQ(first->result, R"({"a":1})");

    // The host dies while the core works on a call: the late answer goes
    // nowhere, the host's windows are gone, and the next window starts a host.
    const auto lost = s.page_calls("export_history");
    ASSERT_TRUE(run_until([&] { return s.held.size() == 2; }));
    s.hosts.back()->dies();
    ASSERT_TRUE(run_until([&] { return s.shell.find_window("settings") == nullptr; }));
    s.held[1].second->resolve("null");
    s.local.run_posted();
    Session::drain();
    EXPECT_EQ(lost->answers, 0);
    ASSERT_NE(s.open("notify"), nullptr);
    EXPECT_EQ(s.hosts.size(), 2u);
    const auto next = s.page_calls("get_toast");
    ASSERT_TRUE(run_until([&] { return s.held.size() == 3; }));
    s.held[2].second->reject("no toast");
    s.local.run_posted();
    ASSERT_TRUE(run_until([&] { return next->answers > 0; }));
    EXPECT_EQ(next->error, "no toast");
}

TEST(RemoteShellWithAHost, AWindowTheHostPutsOnTheScreenIsToldToItsCreatorOnly) {
    InProcessSession s;
    int settings_on_screen = 0;
    platform::WindowOptions options;
    options.label = "settings";
    options.on_screen = [&] { ++settings_on_screen; };
    ASSERT_NE(s.shell.create_window(options), nullptr);
    ASSERT_NE(s.open("notify"), nullptr);
    FakeShell& host_windows = s.hosts.back()->windows;
    host_windows.window("notify")->come_on_screen();
    Session::drain();
    EXPECT_EQ(settings_on_screen, 0);
    host_windows.window("settings")->come_on_screen();
    ASSERT_TRUE(run_until([&] { return settings_on_screen == 1; }));
}

TEST(RemoteShellWithAHost, TheHostGoesWhenNothingIsInUseAndTheLastCloseAsksToExitOnce) {
    struct Case {
        const char* what;
        std::function<void(InProcessSession&)> act;
        bool host_released;
        std::size_t exit_requests;
    };
    const Case cases[] = {
        {"only a page made ready ahead of need",
         [](InProcessSession& s) { s.open("notify", true); }, true, 0},
        {"a window in use", [](InProcessSession& s) { s.open("settings"); }, false, 0},
        {"the last of two windows closed",
         [](InProcessSession& s) {
             platform::Window* settings = s.open("settings");
             platform::Window* posedit = s.open("posedit");
             settings->close();
             posedit->close();
         },
         false, 1},
    };
    for (const Case& c : cases) {
        InProcessSession s;
        c.act(s);
        Session::drain();
        InProcessHost& host = *s.hosts.front();
        if (c.host_released) {
            EXPECT_TRUE(run_until([&] { return host.ended; }, 10)) << c.what;
        } else {
            EXPECT_FALSE(run_until([&] { return host.ended; }, 1)) << c.what;
        }
        EXPECT_EQ(s.hosts.size(), 1u) << c.what;
        EXPECT_EQ(s.local.exit_requests.size(), c.exit_requests) << c.what;
    }
}

TEST(RemoteShell, AReleasedHostThatEndsLaterLeavesTheNextHostAndItsWindowsAlone) {
    struct Case {
        const char* how;
        std::function<void(StandInHost&)> end;
        bool released_host_killed;
    };
    const Case cases[] = {
        {"ends cleanly", [](StandInHost& h) { h.end(); }, false},
        {"sends what is not a frame", [](StandInHost& h) { h.write_all("\xff\xff\xff\xff{"); },
         true},
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_NE(s.open("settings"), nullptr) << c.how;
        StandInHost& first = *s.hosts.back();
        s.release(first);
        ASSERT_NE(s.open("notify"), nullptr) << c.how;
        StandInHost& second = *s.hosts.back();
        c.end(first);
        s.drain();
        EXPECT_NE(s.shell.find_window("notify"), nullptr) << c.how;
        EXPECT_EQ(first.end_signal(), c.released_host_killed ? SIGKILL : SIGTERM) << c.how;
        EXPECT_EQ(second.end_signal(), SIGTERM) << c.how;
    }
}

TEST_F(RemoteShellTest, AReleasedHostsCallsNeverReachTheCore) {
    int calls = 0;
    shell.set_command_handler([&](platform::CommandCall, std::shared_ptr<platform::Reply> reply) {
        ++calls;
        reply->resolve("null");
    });
    ASSERT_NE(open("settings"), nullptr);
    StandInHost& first = *hosts.back();
    release(first);
    ASSERT_NE(open("notify"), nullptr);
    StandInHost& second = *hosts.back();
    first.send({{"type", "invoke"},
                {"call", 1},
                {"name", "get_settings"},
                {"args", json::object()},
                {"bytes", 2}});
    first.send({{"type", "windows"}, {"closed", json::array({2})}, {"in_use", false}});
    drain();
    local.run_posted();
    drain();
    EXPECT_EQ(calls, 0);
    EXPECT_NE(shell.find_window("notify"), nullptr);
    for (const json& message : second.received()) {
        EXPECT_NE(message.value("type", ""), "reply") << message.dump();
    }
}

TEST_F(RemoteShellTest, AWindowStaysUsableUntilTheTaskThatClosedItReturns) {
    platform::Window* window = open("notify");
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_EQ(shell.find_window("notify"), nullptr);
    // Still the same object: the core may finish the call it was in.
    EXPECT_EQ(window->label(), "notify");
    window->show();
    drain();
    EXPECT_EQ(shell.find_window("notify"), nullptr);
}

// The host's frames are read with the strict reader: one that breaks its rules
// reaches no command, and the host that sent it is killed.
TEST_F(RemoteShellTest, AFrameWithARepeatedKeyOrNestedTooDeepIsRefusedAndItsHostKilled) {
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    const std::string frames[] = {
        R"({"type":"invoke","call":1,"name":"set_paused","args":{"paused":true,"paused":false},"bytes":60})",
        R"({"type":"invoke","call":1,"name":"pos_editor_moved","args":{"area":)" + deep +
            R"(},"bytes":1300})",
    };
    for (const std::string& frame : frames) {
        std::vector<std::string> calls;
        shell.set_command_handler(
            [&](platform::CommandCall call, std::shared_ptr<platform::Reply> reply) {
                calls.push_back(call.name);
                reply->resolve("null");
            });
        ASSERT_NE(open("settings"), nullptr);
        StandInHost& host = *hosts.back();
        host.write_all(platform::viewhost::encode_frame(frame));
        ASSERT_TRUE(run_until([&] { return shell.find_window("settings") == nullptr; }));
        local.run_posted();
        EXPECT_TRUE(calls.empty()) << frame.substr(0, 80);
        EXPECT_EQ(host.end_signal(), SIGKILL) << frame.substr(0, 80);
    }
}
