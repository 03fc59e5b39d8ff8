// Single instance: hand-over to the running instance, recovery after a crash,
// and which connections the running instance ignores.
#include "platform/linux/single_instance.h"

#include <glib-unix.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "run_until.h"
#include "temp_dir.h"

namespace {

using platform::Role;
using platform::SingleInstance;

constexpr std::string_view kApp = "com.example.test";

// A second launch in another thread while this thread runs the main loop.
Role launch_again(const std::filesystem::path& runtime, const int& calls, int calls_before) {
    Role role = Role::primary;
    std::unique_ptr<SingleInstance> second;
    std::thread launch([&] { second = SingleInstance::acquire(runtime, kApp, role); });
    run_until([&] { return calls > calls_before; });
    launch.join();
    EXPECT_EQ(second == nullptr, role == Role::handed_over);
    return role;
}

// A raw client: connects, sends `message` (the instance may already have hung
// up), returns what came back before the connection closed.
std::string exchange(const std::filesystem::path& socket, std::string_view message) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.native().copy(address.sun_path, sizeof address.sun_path - 1);
    std::string reply = "<no connection>";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        reply.clear();
        (void)::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        char buffer[16];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

// Runs `child` in a forked process and waits for it with the main loop
// running; returns its exit status, or -1 if it did not exit normally.
template <typename Child>
int run_in_child(Child child) {
    pid_t pid = fork();
    if (pid == 0) {
        _exit(child());
    }
    int status = -1;
    bool exited = false;
    struct Wait {
        int* status;
        bool* exited;
    } wait{&status, &exited};
    g_child_watch_add(
        pid,
        [](GPid, gint raw, gpointer data) {
            auto* w = static_cast<Wait*>(data);
            *w->status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            *w->exited = true;
        },
        &wait);
    run_until([&] { return exited; });
    return status;
}

TEST(SingleInstance, LaterLaunchesHandOverAndTheFirstIsToldEachTime) {
    TempDir runtime;
    Role role = Role::handed_over;
    auto first = SingleInstance::acquire(runtime.path(), kApp, role);
    ASSERT_EQ(role, Role::primary);
    ASSERT_TRUE(first && first->reachable());
    int calls = 0;
    first->listen([&](std::string_view) { ++calls; });

    EXPECT_EQ(launch_again(runtime.path(), calls, 0), Role::handed_over);
    EXPECT_EQ(launch_again(runtime.path(), calls, 1), Role::handed_over);
    EXPECT_EQ(calls, 2);

    struct stat info {};
    ASSERT_EQ(::stat((runtime.path() / kApp).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SingleInstance, TheSlotOfAKilledHolderIsTakenOver) {
    TempDir runtime;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        Role role = Role::handed_over;
        auto slot = SingleInstance::acquire(runtime.path(), kApp, role);
        char byte = role == Role::primary && slot->reachable() ? '1' : '0';
        (void)!::write(ready[1], &byte, 1);
        for (;;) {
            ::pause();
        }
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(byte, '1');
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_TRUE(std::filesystem::exists(runtime.path() / kApp / "socket"));

    Role role = Role::handed_over;
    auto next = SingleInstance::acquire(runtime.path(), kApp, role);
    ASSERT_EQ(role, Role::primary);
    ASSERT_TRUE(next->reachable());
    int calls = 0;
    next->listen([&](std::string_view) { ++calls; });
    EXPECT_EQ(launch_again(runtime.path(), calls, 0), Role::handed_over);
}

TEST(SingleInstance, AnotherUsersConnectionIsClosedUnread) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    TempDir runtime;
    Role role = Role::handed_over;
    auto first = SingleInstance::acquire(runtime.path(), kApp, role);
    ASSERT_TRUE(first && first->reachable());
    int calls = 0;
    first->listen([&](std::string_view) { ++calls; });

    // Open the file permissions that normally keep other users out, so only
    // the peer credentials check stands between them and the instance.
    const auto socket = runtime.path() / kApp / "socket";
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socket.parent_path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socket.c_str(), 0777), 0);

    int status = run_in_child([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            return 2;
        }
        std::string reply = exchange(socket, "activate\n");
        return reply.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "1: the instance answered or could not be reached, 2: could not "
                            "become nobody";
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(launch_again(runtime.path(), calls, 0), Role::handed_over);
}

TEST(SingleInstance, IdleConnectionsAndOtherMessagesDoNotCountAsLaunches) {
    TempDir runtime;
    Role role = Role::handed_over;
    auto first = SingleInstance::acquire(runtime.path(), kApp, role);
    ASSERT_TRUE(first && first->reachable());
    int calls = 0;
    first->listen([&](std::string_view) { ++calls; });
    const auto socket = runtime.path() / kApp / "socket";

    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket.native().copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    std::string reply;
    std::atomic<bool> answered = false;
    std::thread talk([&] {
        reply = exchange(socket, "open the window please\n");
        answered = true;
        g_main_context_wakeup(nullptr);
    });
    run_until([&] { return answered.load(); });
    talk.join();
    EXPECT_EQ(reply, "");
    EXPECT_EQ(launch_again(runtime.path(), calls, 0), Role::handed_over);
    EXPECT_EQ(calls, 1);
    for (int fd : idle) {
        ::close(fd);
    }
}

TEST(SingleInstance, UnusableSlotsStartAPrimaryThatCannotBeReached) {
    TempDir base;
    const auto foreign = base.path() / "foreign";
    std::filesystem::create_directories(foreign / kApp);
    const auto linked = base.path() / "linked";
    std::filesystem::create_directories(linked);
    std::filesystem::create_directory_symlink(base.path(), linked / kApp);
    const bool can_chown = ::chown((foreign / kApp).c_str(), 65534, 65534) == 0;

    struct Case {
        const char* what;
        std::filesystem::path runtime;
    };
    std::vector<Case> cases = {
        {"no runtime directory", {}},
        {"relative runtime directory", "relative/dir"},
        {"symbolic link in place of the directory", linked},
    };
    if (can_chown) {
        cases.push_back({"directory of another user", foreign});
    }
    for (const auto& c : cases) {
        Role role = Role::handed_over;
        auto slot = SingleInstance::acquire(c.runtime, kApp, role);
        EXPECT_EQ(role, Role::primary) << c.what;
        ASSERT_TRUE(slot) << c.what;
        EXPECT_FALSE(slot->reachable()) << c.what;
    }
}

}  // namespace

TEST(SingleInstance, AWellFormedMessageReachesTheInstanceAsSentAndNothingElseDoes) {
    TempDir runtime;
    Role role = Role::handed_over;
    auto first = SingleInstance::acquire(runtime.path(), kApp, role);
    ASSERT_TRUE(first && first->reachable());
    std::vector<std::string> messages;
    first->listen([&](std::string_view message) { messages.emplace_back(message); });
    const auto socket = runtime.path() / kApp / "socket";
    struct Case {
        std::string sent;
        bool delivered;
    };
    const Case cases[] = {
        {"activate\n", true}, {"pause 30\n", true},  {"quit\n", true},
        {"Pause\n", false},   {"pause -3\n", false}, {"pause 30 40\n", false},
        {"pause \n", false},  {"\n", false},         {std::string(33, 'a') + "\n", false},
    };
    for (const Case& c : cases) {
        messages.clear();
        std::string reply;
        std::atomic<bool> answered = false;
        std::thread talk([&] {
            reply = ::exchange(socket, c.sent);
            answered = true;
            g_main_context_wakeup(nullptr);
        });
        run_until([&] { return answered.load(); });
        talk.join();
        EXPECT_EQ(reply, c.delivered ? "ok\n" : "") << c.sent;
        EXPECT_EQ(messages, c.delivered
                                ? std::vector<std::string>{c.sent.substr(0, c.sent.size() - 1)}
                                : std::vector<std::string>{})
            << c.sent;
    }
    // A later launch carries its own message.
    std::thread launch([&] {
        Role second_role = Role::primary;
        SingleInstance::acquire(runtime.path(), kApp, second_role, "resume");
        g_main_context_wakeup(nullptr);
    });
    messages.clear();
    run_until([&] { return !messages.empty(); });
    launch.join();
    EXPECT_EQ(messages, std::vector<std::string>{"resume"});
}
