// The GTK shells against a real X display and real WebKit views: the view
// host's windows (the page bridge, events, window operations, the app scheme,
// navigation policy, script dialogs), and the tray process's desktop and main
// loop (the main-thread queue, the exit rule, presence, monitors, file
// dialogs). Pages come from a packed fixture directory; run inside
// tests/run-in-session.sh.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "platform/gtk/desktop_session.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/gtk_window_shell.h"
#include "platform/gtk/main_loop.h"
#include "run_until.h"

const platform::assets::Table& shell_test_pages();

namespace {

using nlohmann::json;
using platform::WindowOptions;
using platform::gtk::GtkDesktop;
using platform::gtk::GtkShellWindow;
using platform::gtk::GtkWindowShell;
using platform::gtk::MainLoop;

// Percent-encodes every byte outside [A-Za-z0-9-._~/], as the pages' fileUrl does.
std::string file_url(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "app://localhost/file/";
    for (unsigned char c : path) {
        if (std::isalnum(c) ||
            std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

GtkMessageDialog* find_message_dialog(const std::string& text) {
    GtkMessageDialog* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
            gchar* shown = nullptr;
            g_object_get(l->data, "text", &shown, nullptr);
            if (shown != nullptr && text == shown) {
                found = GTK_MESSAGE_DIALOG(l->data);
            }
            g_free(shown);
        }
    }
    g_list_free(toplevels);
    return found;
}

class GtkShellTest : public ::testing::Test {
  protected:
    GtkShellTest()
        : shell_(loop_, shell_test_pages(), [this] { ++windows_changes_; }),
          desktop_(loop_,
                   {"", "com.example.shelltest", "Shell test", platform::gtk::session_presence()}) {
        shell_.set_command_handler(
            [this](platform::CommandCall call, std::shared_ptr<platform::Reply> reply) {
                if (call.name == "ready") {
                    ready_.insert(call.args.at("label").get<std::string>());
                    reply->resolve("null");
                } else if (call.name == "echo") {
                    reply->resolve(call.args.dump());
                } else if (call.name == "fail") {
                    reply->reject("fail refused " + call.args.dump());
                } else if (call.name == "from_thread") {
                    std::thread([reply] { reply->resolve(R"({"thread":true})"); }).detach();
                } else if (call.name != "drop") {
                    reply->reject("unknown command: " + call.name);
                }
            });
    }

    GtkShellWindow& open(WindowOptions options) {
        const std::string label = options.label;
        ready_.erase(label);
        auto* window = static_cast<GtkShellWindow*>(shell_.create_window(options));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(run_until([&] { return ready_.count(label) > 0; })) << label << " never loaded";
        return *window;
    }

    static WindowOptions options(const std::string& label) {
        WindowOptions o;
        o.label = label;
        o.page = "index.html?view=" + label;
        o.title = label;
        o.size = {300, 200};
        return o;
    }

    // The JSON result of an async function body run in the window's page, or
    // "error: <text>".
    static json eval(GtkShellWindow& window, const std::string& body) {
        std::optional<json> result;
        window.view().call_async_function(
            body, [&](std::optional<std::string> text, std::string error) {
                result = text ? json::parse(*text) : json("error: " + error);
            });
        EXPECT_TRUE(run_until([&] { return result.has_value(); }));
        return result.value_or(json());
    }

    std::string navigate(GtkShellWindow& window, const std::string& uri) {
        std::optional<std::string> outcome;
        window.view().try_navigation(uri, [&](std::string o) { outcome = std::move(o); });
        EXPECT_TRUE(run_until([&] { return outcome.has_value(); }));
        return outcome.value_or("");
    }

    int windows_changes_ = 0;
    MainLoop loop_;
    GtkWindowShell shell_;
    GtkDesktop desktop_;
    std::set<std::string> ready_;
};

TEST_F(GtkShellTest, CommandCallsResolveWithTheHandlersJsonAndRejectWithItsText) {
    GtkShellWindow& window = open(options("settings"));
    const json result = eval(window, R"(
        const shell = window.__BLINKER__;
        const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
        return {
          echoed: await settle(shell.invoke("echo", { text: "\u00fc\"<", list: [1, null] })),
          noArgs: await settle(shell.invoke("echo")),
          failed: await settle(shell.invoke("fail", { a: 1 })),
          unknown: await settle(shell.invoke("nope")),
          dropped: await settle(shell.invoke("drop")),
          threaded: await settle(shell.invoke("from_thread")),
        };)");
    EXPECT_EQ(result, json::parse(R"({
        "echoed": {"value": {"text": "ü\"<", "list": [1, null]}},
        "noArgs": {"value": {}},
        "failed": {"error": "fail refused {\"a\":1}"},
        "unknown": {"error": "unknown command: nope"},
        "dropped": {"error": "the command gave no answer"},
        "threaded": {"value": {"thread": true}}
    })"));
}

TEST_F(GtkShellTest, TheShellObjectAndTheInitScriptComeBeforeThePagesScripts) {
    WindowOptions o = options("notify");
    o.init_script = R"(window.__PAYLOAD__ = {"name":"물 마시기"};)";
    GtkShellWindow& window = open(o);
    EXPECT_EQ(eval(window, "return window.seenAtParse;"),
              json::parse(R"({"payload": {"name": "물 마시기"}, "shell": "object"})"));
    EXPECT_EQ(eval(window, "return window.__BLINKER__.currentWindow().label;"), "notify");
}

TEST_F(GtkShellTest, EventsReachEveryPageAndOnceEndsAfterTheFirst) {
    GtkShellWindow& a = open(options("settings"));
    GtkShellWindow& b = open(options("notify"));
    const std::string arm = R"(
        const shell = window.__BLINKER__;
        window.counts = { ping: 0, once: 0 };
        const next = (event) => new Promise((resolve) => shell.listen(event, resolve));
        window.ping = next("ping");
        window.pong = new Promise((resolve) => shell.currentWindow().listen("pong", resolve));
        window.done = next("done");
        await shell.listen("ping", () => window.counts.ping++);
        await shell.once("again", () => window.counts.once++);
        return true;)";
    eval(a, arm);
    eval(b, arm);

    shell_.emit("ping", "alert(1)");  // not JSON: dropped
    shell_.emit("ping", R"("{\"id\":\"water_1\"}")");
    for (GtkShellWindow* w : {&a, &b}) {
        EXPECT_EQ(eval(*w, "return await window.ping;"),
                  json::parse(R"({"event": "ping", "payload": "{\"id\":\"water_1\"}"})"));
    }

    eval(b, R"(
        const shell = window.__BLINKER__;
        await shell.emit("pong", { x: [0.5, "é"] });
        await shell.emit("again", 1);
        await shell.emit("again", 2);
        await shell.emit("done");
        return true;)");
    for (GtkShellWindow* w : {&a, &b}) {
        EXPECT_EQ(eval(*w, "return [await window.pong, await window.done, window.counts];"),
                  json::parse(R"([{"event": "pong", "payload": {"x": [0.5, "é"]}},
                                  {"event": "done", "payload": null},
                                  {"ping": 1, "once": 1}])"));
    }
}

TEST_F(GtkShellTest, ThePageSizesMovesAndClosesItsWindow) {
    GtkShellWindow& window = open(options("settings"));
    const json sized = eval(window, R"(
        const shell = window.__BLINKER__;
        const w = shell.currentWindow();
        const resized = new Promise((resolve) =>
          w.onResized((e) => { if (e.payload.width === 320) resolve(e.payload); }));
        await w.show();
        await w.setSize(new shell.LogicalSize(320, 240));
        await w.setPosition(new shell.LogicalPosition(40, 30));
        await w.setAlwaysOnTop(true);
        let bad;
        await w.setSize({}).catch((error) => { bad = error; });
        return { resized: await resized, inner: await w.innerSize(), scale: await w.scaleFactor(), bad };)");
    EXPECT_EQ(sized, json::parse(R"({
        "resized": {"width": 320, "height": 240},
        "inner": {"width": 320, "height": 240},
        "scale": 1,
        "bad": "setSize needs a LogicalSize with a width and a height"})"));
    EXPECT_TRUE(run_until([&] {
        const auto s = window.state();
        return s.visible && s.x == 40 && s.y == 30 && s.width == 320 && s.height == 240;
    }));

    eval(window, "await window.__BLINKER__.currentWindow().hide(); return true;");
    EXPECT_FALSE(window.state().visible);

    int exit_requests = 0;
    loop_.set_exit_filter([&] {
        ++exit_requests;
        return false;
    });
    window.view().run_script("window.__BLINKER__.currentWindow().close();");
    EXPECT_TRUE(run_until([&] { return shell_.find_window("settings") == nullptr; }));
    EXPECT_EQ(exit_requests, 1);  // the last window closed, and the filter refused
}

TEST_F(GtkShellTest, ViewsStayOnTheApplicationsPages) {
    GtkShellWindow& window = open(options("settings"));
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/", "refused"},
        {"file:///etc/hostname", "refused"},
        {"app://localhost/file//etc/hostname", "refused"},
        {"app://elsewhere/index.html", "refused"},
        {"about:blank", "refused"},
    };
    for (const auto& [uri, outcome] : cases) {
        EXPECT_EQ(navigate(window, uri), outcome) << uri;
    }
    EXPECT_EQ(eval(window, "return location.href;"), "app://localhost/index.html?view=settings");

    ready_.clear();
    EXPECT_EQ(navigate(window, "app://localhost/index.html?view=settings&again=1"), "allowed");
    EXPECT_TRUE(run_until([&] { return ready_.count("settings") > 0; }));
    EXPECT_EQ(eval(window, "return location.search;"), "?view=settings&again=1");
}

TEST_F(GtkShellTest, TheAppSchemeServesPackedFilesLocalFilesAndNotFound) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("shell test ü " + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "note #1.txt") << "local text";
    GtkShellWindow& window = open(options("settings"));
    const json result = eval(window, R"(
        const get = async (url) => {
          const res = await fetch(url);
          const blob = await res.blob();
          return { status: res.status, type: res.headers.get("Content-Type"),
                   blobType: blob.type, text: res.status === 200 ? await blob.text() : "" };
        };
        return {
          module: (await get("/page.js")).type,
          page: (await get("/index.html")).blobType,
          missing: (await get("/missing.js")).status,
          file: await get(")" + file_url((dir / "note #1.txt").string()) +
                                         R"("),
          folder: (await get(")" + file_url(dir.string()) +
                                         R"(")).status,
          absent: (await get(")" + file_url((dir / "absent").string()) +
                                         R"(")).status,
        };)");
    EXPECT_EQ(result, json::parse(R"({
        "module": "text/javascript", "page": "text/html", "missing": 404,
        "file": {"status": 200, "type": "text/plain", "blobType": "text/plain", "text": "local text"},
        "folder": 404, "absent": 404})"));
    std::filesystem::remove_all(dir);
}

TEST_F(GtkShellTest, AlertReturnsAtOnceAndConfirmWaitsForTheAnswer) {
    GtkShellWindow& window = open(options("settings"));
    EXPECT_EQ(eval(window, R"(alert("saved"); return "went on";)"), "went on");
    GtkMessageDialog* shown = find_message_dialog("saved");
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(gtk_window_get_transient_for(GTK_WINDOW(shown)), nullptr);
    gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_OK);

    for (const auto& [response, answer] :
         {std::pair{GTK_RESPONSE_YES, true}, std::pair{GTK_RESPONSE_NO, false}}) {
        std::optional<std::string> result;
        window.view().call_async_function(R"(return confirm("delete?");)",
                                          [&](std::optional<std::string> text, std::string error) {
                                              result = text.value_or(error);
                                          });
        GtkMessageDialog* question = nullptr;
        ASSERT_TRUE(
            run_until([&] { return (question = find_message_dialog("delete?")) != nullptr; }));
        EXPECT_FALSE(result.has_value());
        gtk_dialog_response(GTK_DIALOG(question), response);
        ASSERT_TRUE(run_until([&] { return result.has_value(); }));
        EXPECT_EQ(*result, answer ? "true" : "false");
    }
}

TEST_F(GtkShellTest, PostedTasksRunInPostingOrderAndTheLoopEndsOnlyThroughAnAllowedExit) {
    bool allow = false;
    int asked = 0;
    desktop_.set_exit_filter([&] {
        ++asked;
        return allow;
    });
    std::vector<int> ran;
    std::thread poster;
    const int status = loop_.run([&] {
        desktop_.request_exit(9);  // refused
        poster = std::thread([&] {
            for (int i = 0; i < 500; ++i) {
                desktop_.post([&ran, i] { ran.push_back(i); });
            }
            desktop_.post([&] {
                allow = true;
                desktop_.request_exit(7);
            });
        });
        return true;
    });
    poster.join();
    EXPECT_EQ(status, 7);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(ran.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(ran[i], i);
    }
    EXPECT_FALSE(desktop_.post([] {}));
}

TEST_F(GtkShellTest, AFailedStartEndsTheLoopWithStatusOne) {
    EXPECT_EQ(loop_.run([] { return false; }), 1);
}

// The scheduler reads presence on its own thread. In this session no desktop
// service runs, so the idle time is the X server's.
TEST_F(GtkShellTest, PresenceIsReadOffTheMainThreadFromTheXServer) {
    platform::Presence now;
    std::thread([&] { now = desktop_.presence(std::chrono::minutes(5)); }).join();
    EXPECT_TRUE(now.idle.has_value());
    EXPECT_FALSE(now.locked);
    EXPECT_FALSE(now.fullscreen);
    EXPECT_FALSE(now.do_not_disturb);
}

// The session's one screen is one monitor, the primary one, at scale 1.
TEST_F(GtkShellTest, TheDisplaysMonitorsAreListedInPhysicalPixels) {
    GdkWindow* root = gdk_get_default_root_window();
    const std::vector<platform::Monitor> monitors = desktop_.monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].frame,
              (platform::Rect{0, 0, gdk_window_get_width(root), gdk_window_get_height(root)}));
    EXPECT_EQ(monitors[0].work.width, monitors[0].frame.width);
    EXPECT_EQ(monitors[0].scale, 1.0);
    EXPECT_TRUE(monitors[0].primary);
}

TEST_F(GtkShellTest, AWindowCreatedHiddenRendersFramesSoItsPageCanRevealIt) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        WindowOptions o = options(transparent ? "notify" : "settings");
        o.visible = false;
        o.transparent = transparent;
        GtkShellWindow& window = open(o);
        EXPECT_FALSE(window.state().visible);
        // The page asks, then keeps its main thread busy for 400 ms: no
        // frame of its own can run meanwhile.
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(eval(window, R"(
            await new Promise((resolve) => requestAnimationFrame(resolve));
            await new Promise((resolve) => requestAnimationFrame(resolve));
            await window.__BLINKER__.currentWindow().show();
            setTimeout(() => { const end = Date.now() + 400; while (Date.now() < end); }, 0);
            return document.visibilityState;)"),
                  "visible");
        // Seen only once the page has drawn two more frames since it asked.
        EXPECT_TRUE(run_until([&] { return window.state().visible; }));
        EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(400));
        EXPECT_EQ(eval(window, "return await window.__BLINKER__.currentWindow().innerSize();"),
                  json::parse(R"({"width": 300, "height": 200})"));
    }
}

TEST_F(GtkShellTest, AWindowWhosePageStopsDrawingAfterItAskedIsShownAllTheSameInTime) {
    WindowOptions o = options("settings");
    o.visible = false;
    GtkShellWindow& window = open(o);
    // The page asks, then its main thread is stuck for 6 s: no frame comes.
    eval(window, R"(
        await window.__BLINKER__.currentWindow().show();
        setTimeout(() => { const end = Date.now() + 6000; while (Date.now() < end); }, 0);
        return true;)");
    EXPECT_FALSE(run_until([&] { return window.state().visible; }, 1));
    EXPECT_TRUE(run_until([&] { return window.state().visible; }, 3));
}

TEST_F(GtkShellTest, AWindowShownByItsPageComesOnlyOnceTheShellAndThePageAskedInEitherOrder) {
    WindowOptions o = options("notify");
    o.visible = false;
    o.transparent = true;
    o.shown_by_page = true;
    int told_on_screen = 0;
    o.on_screen = [&] { ++told_on_screen; };
    GtkShellWindow& window = open(o);
    const auto page_asks = [&] {
        eval(window, "await window.__BLINKER__.currentWindow().show(); return true;");
    };
    // Seen, and its creator told so at the same moment.
    const auto seen_within = [&](guint seconds) {
        return run_until([&] { return window.state().visible; }, seconds) && told_on_screen == 1;
    };

    window.show();
    EXPECT_FALSE(seen_within(1));
    EXPECT_EQ(told_on_screen, 0);
    // Mapped unseen meanwhile: the page draws frames.
    EXPECT_EQ(eval(window, R"(
        await new Promise((resolve) => requestAnimationFrame(resolve));
        return document.visibilityState;)"),
              "visible");
    page_asks();
    EXPECT_TRUE(seen_within(60));
    // Asked again while on the screen, it does not come on again.
    window.show();
    page_asks();
    EXPECT_EQ(told_on_screen, 1);

    // Hidden, it waits for both again.
    window.hide();
    told_on_screen = 0;
    page_asks();
    EXPECT_FALSE(seen_within(1));
    EXPECT_EQ(told_on_screen, 0);
    window.show();
    EXPECT_TRUE(seen_within(60));
}

TEST_F(GtkShellTest, SizesStayWithinTheWindowsLimitsAndFixedSizeWindowsFollowSetSize) {
    WindowOptions limited = options("settings");
    limited.min_size = platform::Size{384, 390};
    limited.max_size = platform::Size{500, 1400};
    limited.size = {384, 428};
    GtkShellWindow& settings = open(limited);
    WindowOptions fixed = options("notify");
    fixed.resizable = false;
    fixed.size = {340, 340};
    GtkShellWindow& toast = open(fixed);

    const struct {
        GtkShellWindow* window;
        double width, height;
        int expected_width, expected_height;
    } cases[] = {
        {&settings, 100, 100, 384, 390},   {&settings, 441.6, 700, 442, 700},
        {&settings, 900, 2000, 500, 1400}, {&toast, 212, 236, 212, 236},
        {&toast, 520, 360, 520, 360},
    };
    for (const auto& c : cases) {
        c.window->set_size(c.width, c.height);
        EXPECT_TRUE(run_until([&] {
            const auto s = c.window->state();
            return s.width == c.expected_width && s.height == c.expected_height;
        })) << c.window->label()
            << " " << c.width << "x" << c.height;
    }
}

TEST_F(GtkShellTest, MediaPlaysWithoutAUserGesture) {
    GtkShellWindow& window = open(options("notify"));
    // A 50 ms silent WAV, played as a blob: URL as the sound module does.
    EXPECT_EQ(eval(window, R"(
        const rate = 8000, samples = 400;
        const view = new DataView(new ArrayBuffer(44 + samples));
        const text = (at, s) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
        text(0, "RIFF"); view.setUint32(4, 36 + samples, true); text(8, "WAVEfmt ");
        view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
        view.setUint32(24, rate, true); view.setUint32(28, rate, true);
        view.setUint16(32, 1, true); view.setUint16(34, 8, true);
        text(36, "data"); view.setUint32(40, samples, true);
        for (let i = 0; i < samples; i++) view.setUint8(44 + i, 128);
        const audio = new Audio(URL.createObjectURL(new Blob([view], { type: "audio/wav" })));
        const ended = new Promise((resolve) => { audio.onended = () => resolve("ended"); });
        try { await audio.play(); } catch (error) { return error.name; }
        return await ended;)"),
              "ended");
}

// The X window a toplevel is marked as standing above (WM_TRANSIENT_FOR); 0 for none.
unsigned long transient_for(GtkWidget* toplevel) {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    if (window == nullptr ||
        !gdk_property_get(window, gdk_atom_intern_static_string("WM_TRANSIENT_FOR"),
                          gdk_atom_intern_static_string("WINDOW"), 0, 1, FALSE, &type, &format,
                          &length, &data)) {
        return 0;
    }
    // 32-bit X properties arrive as an array of longs.
    const unsigned long parent = format == 32 && length >= static_cast<gint>(sizeof(long))
                                     ? *reinterpret_cast<unsigned long*>(data)
                                     : 0;
    g_free(data);
    return parent;
}

TEST(GtkDialogs, OnlyAnX11HandleWithAWindowIdNamesAParent) {
    const std::pair<const char*, unsigned long> cases[] = {
        {"x11:1c00007", 0x1c00007},
        {"x11:FFFFFFFF", 0xffffffff},
        {"x11:0", 0},
        {"x11:", 0},
        {"x11:1c0000700", 0},
        {"x11:-5", 0},
        {"x11:+5", 0},
        {"x11:5 ", 0},
        {"x11:0x5", 0},
        {"wayland:abc", 0},
        {"1c00007", 0},
        {"", 0},
    };
    for (const auto& [handle, id] : cases) {
        EXPECT_EQ(platform::gtk::x11_window_in_handle(handle).value_or(0), id) << handle;
    }
}

TEST_F(GtkShellTest, FileDialogsAnswerLaterAndSeveralCanBeOpen) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("dialogs " + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The window that asks may be another process's: the choosers know it by its handle.
    GtkShellWindow& asking = open(options("settings"));
    const std::string handle = asking.parent_handle();
    const auto asking_id = platform::gtk::x11_window_in_handle(handle);
    ASSERT_TRUE(asking_id) << handle;
    desktop_.set_dialog_parent([&handle] { return handle; });
    std::optional<std::optional<std::filesystem::path>> opened;
    std::optional<std::optional<std::filesystem::path>> saved;
    desktop_.open_file("Choose a picture", platform::FileFilter{"Images", {"png", "jpg"}},
                       [&](std::optional<std::filesystem::path> p) { opened = std::move(p); });
    desktop_.save_file("Export theme", platform::FileFilter{"Theme", {"blinkS2"}},
                       "my theme.blinkS2",
                       [&](std::optional<std::filesystem::path> p) { saved = std::move(p); });

    std::vector<GtkFileChooser*> choosers;
    ASSERT_TRUE(run_until([&] {
        choosers.clear();
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l != nullptr; l = l->next) {
            if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) &&
                gtk_widget_get_visible(GTK_WIDGET(l->data))) {
                choosers.push_back(GTK_FILE_CHOOSER(l->data));
            }
        }
        g_list_free(toplevels);
        return choosers.size() == 2;
    }));
    EXPECT_FALSE(opened.has_value());
    EXPECT_FALSE(saved.has_value());
    for (GtkFileChooser* chooser : choosers) {
        EXPECT_EQ(transient_for(GTK_WIDGET(chooser)), *asking_id);
        GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
        ASSERT_NE(filter, nullptr);
        if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
            EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Export theme");
            EXPECT_STREQ(gtk_file_filter_get_name(filter), "Theme");
            gchar* name = gtk_file_chooser_get_current_name(chooser);
            EXPECT_STREQ(name, "my theme.blinkS2");
            g_free(name);
            gtk_file_chooser_set_current_folder(chooser, dir.c_str());
            // The chooser checks the name against the folder before it answers.
            ASSERT_TRUE(run_until([&] {
                gchar* folder = gtk_file_chooser_get_current_folder(chooser);
                const bool there = folder != nullptr && dir == folder;
                g_free(folder);
                return there;
            }));
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        } else {
            EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Choose a picture");
            EXPECT_STREQ(gtk_file_filter_get_name(filter), "Images");
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        }
    }
    ASSERT_TRUE(run_until([&] { return opened.has_value() && saved.has_value(); }));
    EXPECT_EQ(*opened, std::nullopt);
    EXPECT_EQ(*saved, dir / "my theme.blinkS2");
    std::filesystem::remove_all(dir);
}

// Live processes started by this process whose names start with `kind`
// (WebKit's names are cut to 15 characters).
std::set<int> web_processes(std::string_view kind = "WebKitWebProces") {
    std::set<int> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && state != 'Z' &&
            stat.substr(open + 1, close - open - 1).starts_with(kind)) {
            pids.insert(std::stoi(name));
        }
    }
    return pids;
}

TEST_F(GtkShellTest, TheViewsShareOneWebProcess) {
    open(options("settings"));
    const std::set<int> first = web_processes();
    ASSERT_FALSE(first.empty());
    open(options("notify"));
    open(options("posedit"));
    for (int pid : web_processes()) {
        EXPECT_TRUE(first.count(pid) > 0) << "a second web process " << pid;
    }
}

#ifndef NDEBUG
using GtkShellDeathTest = GtkShellTest;

TEST_F(GtkShellDeathTest, WindowCallsFromAnotherThreadEndTheProcessNamingTheCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<std::string, std::function<void()>> cases[] = {
        {"create_window", [this] { shell_.create_window(options("settings")); }},
        {"find_window", [this] { shell_.find_window("settings"); }},
        {"emit", [this] { shell_.emit("ping", "1"); }},
    };
    for (const auto& [name, call] : cases) {
        EXPECT_DEATH(std::thread(call).join(), name + ".*runs on the main thread only") << name;
    }
}
#endif

TEST_F(GtkShellTest, OnlyOneWindowPerLabel) {
    open(options("settings"));
    EXPECT_EQ(shell_.create_window(options("settings")), nullptr);
    EXPECT_NE(shell_.find_window("settings"), nullptr);
    EXPECT_EQ(shell_.find_window("notify"), nullptr);
}

// The view host releases its process on these reports.
TEST_F(GtkShellTest, EveryWindowChangeIsReportedAndInUseFollowsShownAndStagedWindows) {
    EXPECT_FALSE(shell_.in_use());
    GtkShellWindow& settings = open(options("settings"));
    EXPECT_TRUE(shell_.in_use());
    int before = windows_changes_;
    settings.hide();
    EXPECT_GT(windows_changes_, before);
    EXPECT_FALSE(shell_.in_use());

    WindowOptions staged = options("notify");
    staged.visible = false;
    before = windows_changes_;
    GtkShellWindow& notify = open(staged);
    EXPECT_GT(windows_changes_, before);
    EXPECT_TRUE(shell_.in_use()) << "a window staged to be shown is in use";

    before = windows_changes_;
    notify.close();
    EXPECT_GT(windows_changes_, before);
    EXPECT_FALSE(shell_.in_use());
    EXPECT_EQ(shell_.find_window("notify"), nullptr);

    WindowOptions ahead = options("notify");
    ahead.visible = false;
    ahead.ahead_of_need = true;
    GtkShellWindow& ready = open(ahead);
    EXPECT_FALSE(shell_.in_use()) << "a window made ready ahead of need holds nothing";
    before = windows_changes_;
    ready.show();
    EXPECT_GT(windows_changes_, before);
    EXPECT_TRUE(shell_.in_use());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();  // test discovery at build time has no display
    }
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no X display: run inside tests/run-in-session.sh\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
