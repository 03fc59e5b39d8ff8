// The tray process's forwarding shell against stand-in view hosts: the test
// holds the host's end of each socket, and a real child process stands for
// the host's pid.
#include "platform/viewhost/remote_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <vector>

#include "fake_shell.h"
#include "platform/viewhost/frame.h"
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
        while (auto text = reader.next()) {
            out.push_back(json::parse(*text));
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

}  // namespace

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
    shell.set_command_handler(
        [&](const std::string&, const std::string&, std::shared_ptr<platform::Reply> reply) {
            ++calls;
            reply->resolve("null");
        });
    ASSERT_NE(open("settings"), nullptr);
    StandInHost& first = *hosts.back();
    release(first);
    ASSERT_NE(open("notify"), nullptr);
    StandInHost& second = *hosts.back();
    first.send({{"type", "invoke"}, {"call", 1}, {"name", "get_settings"}, {"args", "{}"}});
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
