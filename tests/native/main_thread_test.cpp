// The main-thread rule of the seam, checked in debug builds: a shell's calls
// documented "main thread only" end the process when another thread makes
// them, naming the call.
#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "fake_shell.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/main_loop.h"
#include "platform/viewhost/remote_shell.h"

namespace {

using platform::viewhost::RemoteShell;
using platform::viewhost::StartedHost;

#ifndef NDEBUG
void on_another_thread(const std::function<void()>& call) {
    std::thread(call).join();
}

TEST(MainThreadDeathTest, ACallDocumentedMainThreadOnlyEndsTheProcessFromAnotherThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakeShell local;
    // No host is ever started: the calls below never get that far.
    RemoteShell shell(local, RemoteShell::Config{[] { return std::optional<StartedHost>(); }});
    // The tray process's own desktop; each call checks its thread before
    // touching GTK, so no display is needed.
    platform::gtk::MainLoop loop;
    platform::gtk::GtkDesktop desktop(loop, {});
    struct Case {
        std::string name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"find_window", [&] { shell.find_window("settings"); }},
        {"create_window", [&] { shell.create_window({}); }},
        {"emit", [&] { shell.emit("tray-shown", "true"); }},
        {"post_after", [&] { desktop.post_after(std::chrono::milliseconds(0), [] {}); }},
        {"monitors", [&] { desktop.monitors(); }},
        {"create_tray", [&] { desktop.create_tray({}); }},
        {"open_file", [&] { desktop.open_file("Open", std::nullopt, [](auto) {}); }},
        {"save_file", [&] { desktop.save_file("Save", std::nullopt, "a.txt", [](auto) {}); }},
        {"message", [&] { desktop.message("saved"); }},
        {"ask_yes_no", [&] { desktop.ask_yes_no("delete?", [](bool) {}); }},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(on_another_thread(c.call), c.name + ".*runs on the main thread only")
            << c.name;
    }
}
#endif

}  // namespace
