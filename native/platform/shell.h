// The seam between the core and the desktop: windows hosting web views, the
// main-thread queue, page events and commands, the tray, dialogs, the login
// item, single instance, per-user directories, the desktop's presence and
// exit. The GTK backend lives in platform/gtk; tests use a recording backend.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Size {
    int width = 0;
    int height = 0;
};

// Everything a window is created with. Sizes and positions are logical pixels.
struct WindowOptions {
    std::string label;  // "settings", "notify", "posedit"
    std::string page;   // page of the embedded UI, e.g. "index.html?view=notify"
    std::string title;
    Size size;
    std::optional<int> x;  // both set: placed there; otherwise see `centered`
    std::optional<int> y;
    bool centered = false;
    std::optional<Size> min_size;
    std::optional<Size> max_size;
    // A window created hidden paints its page unseen (mapped, see-through) so
    // that its first showing has a frame ready...
    bool visible = true;
    // ...unless it is made ready ahead of need: then it waits unmapped,
    // costing no drawing, and does not keep the process holding it (the
    // view host) from being released.
    bool ahead_of_need = false;
    // Shown only once both the shell and the page asked for it: the page
    // when its content is drawn where it belongs (a toast that fits and
    // places its window first).
    bool shown_by_page = false;
    bool transparent = false;  // window and web view background
    bool decorations = true;
    bool resizable = true;
    bool shadow = true;
    bool always_on_top = false;
    // Stands above every other window, even full-screen ones, at the place
    // the page gives it (the toast, its backdrop, the layout editor): on
    // Wayland an overlay surface rather than a window the compositor places.
    bool overlay = false;
    bool focused = true;        // takes keyboard focus when shown
    bool skip_taskbar = false;  // also skips the pager
    std::string init_script;    // runs at document start on every load
    // Runs on the main thread each time the window comes on the screen: for a
    // window shown once its page has drawn, when it has. Stays in the process
    // that created the window.
    std::function<void()> on_screen = {};
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
};

// A monitor in physical pixels, as the display reports it: its whole frame
// and its work area (without panels and docks).
struct Monitor {
    Rect frame;
    Rect work;
    double scale = 1.0;
    bool primary = false;

    bool operator==(const Monitor&) const = default;
};

// What the desktop says about the user at one instant.
struct Presence {
    // Since the last keyboard or pointer input; nullopt when no source answers.
    std::optional<std::chrono::milliseconds> idle;
    bool locked = false;          // the screen is locked
    bool fullscreen = false;      // the active window is full screen on the primary monitor
    bool do_not_disturb = false;  // the desktop's do-not-disturb is on
    bool in_call = false;         // another program uses the microphone or the camera
};

// A window hosting one web view. Owned by the shell, which may end it between
// main-thread tasks: its page closed it, or the process showing it was
// released or died. A pointer is valid until the task that got it returns;
// a later task looks the window up again by its label. Main thread only.
// Every operation is fire-and-forget.
class Window {
  public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual void focus() = 0;
    virtual void unminimize() = 0;
    virtual void set_size(double width, double height) = 0;
    virtual void set_position(double x, double y) = 0;
    // The monitor an overlay shows on, by its frame in logical pixels; with
    // none, the compositor chooses (the output the person used last). Windows
    // the window system places go by their position alone.
    virtual void set_monitor(std::optional<Rect> frame) = 0;
    virtual void set_always_on_top(bool on_top) = 0;
    virtual void set_title(const std::string& title) = 0;
    // How another process names this window as the parent of its dialogs:
    // "x11:" and the X window id in hexadecimal; empty when it cannot.
    virtual std::string parent_handle() const { return {}; }
};

// One file type filter of a dialog: a label and extensions without the dot.
struct FileFilter {
    std::string label;
    std::vector<std::string> extensions;
};

// Answer of a page's command call. Either resolve (with JSON text) or reject
// (with an error text) exactly once; both may be called from any thread.
class Reply {
  public:
    virtual ~Reply() = default;
    virtual void resolve(std::string json) = 0;
    virtual void reject(std::string message) = 0;
};

// A page's `invoke(name, args)`, read once where the page's message arrived.
struct CommandCall {
    std::string name;
    nlohmann::json args;    // the argument object, or null for none
    std::size_t bytes = 0;  // the length of the page's message, for the commands' size limits
};

// Handles a page's command call; main thread.
using CommandHandler = std::function<void(CommandCall call, std::shared_ptr<Reply>)>;

// A menu entry. One with children opens them as a submenu and reports no
// click of its own; ids are unique across the whole menu.
struct TrayItem {
    std::string id;
    std::string label;
    std::vector<TrayItem> children;  // one level deep
};

struct TrayOptions {
    std::string id;
    std::string tooltip;                              // until set_tooltip
    std::vector<TrayItem> items;                      // menu, shown on right click only
    std::function<void(const std::string&)> on_menu;  // item id; main thread
    std::function<void()> on_activate;                // left click released; main thread
    std::function<void()> on_menu_opening;            // the menu is about to show; main thread
    // Whether a tray host shows the icon: once the desktop has answered after
    // start, then at every change. Never called from within create_tray; main
    // thread.
    std::function<void(bool shown)> on_shown = {};
};

// The tray icon and its menu. Main thread only. Unknown item ids are ignored.
class Tray {
  public:
    virtual ~Tray() = default;
    virtual void set_label(const std::string& item_id, const std::string& label) = 0;
    // A hidden item leaves the menu until shown again; every item starts shown.
    virtual void set_visible(const std::string& item_id, bool visible) = 0;
    virtual void set_tooltip(const std::string& text) = 0;
    // The item's name as hosts list it; starts as the options' tooltip.
    virtual void set_title(const std::string& title) = 0;
    // Paused, the icon turns to a greyed variant of itself with a pause badge.
    virtual void set_paused(bool paused) = 0;
};

using PathCallback = std::function<void(std::optional<std::filesystem::path>)>;

// What a process has of the desktop without windows of its own: monitors,
// the main-thread queue, the tray, dialogs, the login item, per-user
// directories, presence and exit.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // Monitors. Main thread only. Every monitor, the primary one marked; empty
    // when the display says nothing.
    virtual std::vector<Monitor> monitors() = 0;
    // Where the person works, in physical pixels: the middle of the active
    // window, else the pointer; nullopt when the desktop does not say (a
    // Wayland compositor keeps both to itself).
    virtual std::optional<Point> working_point() = 0;
    // `changed` runs on the main thread after a monitor was plugged in,
    // unplugged or changed its geometry.
    virtual void set_monitors_changed(std::function<void()> changed) = 0;

    // Queues `task` to run on the main thread after the tasks queued before
    // it. Returns false when the event loop has ended. Thread-safe.
    virtual bool post(std::function<void()> task) = 0;
    // Runs `task` on the main thread once `delay` has passed, unless the
    // event loop has ended by then. Main thread only.
    virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;

    // The tray icon with its menu. Main thread only; nullptr on failure.
    virtual std::unique_ptr<Tray> create_tray(TrayOptions options) = 0;

    // Native dialogs. They answer later on the main thread; several may be
    // open at once. Main thread only.
    // File choosers are titled by what they are for ("Export theme").
    virtual void open_file(const std::string& title, std::optional<FileFilter> filter,
                           PathCallback done) = 0;
    virtual void save_file(const std::string& title, std::optional<FileFilter> filter,
                           const std::string& proposed_name, PathCallback done) = 0;
    virtual void message(const std::string& text) = 0;  // returns at once
    virtual void ask_yes_no(const std::string& text, std::function<void(bool)> done) = 0;

    // Start at login for the running executable, with `arguments` after it.
    // Returns false on failure.
    virtual bool set_login_item(bool enabled, const std::vector<std::string>& arguments) = 0;

    // Per-user base directories (XDG config and data homes on Linux). Empty
    // when they cannot be determined.
    virtual std::filesystem::path config_home() = 0;
    virtual std::filesystem::path data_home() = 0;

    // Reads the desktop's presence now; `away_after` is the idle time that
    // counts as away (a Wayland compositor can only say whether it passed).
    // Thread-safe; never blocks for long.
    virtual Presence presence(std::chrono::minutes away_after) = 0;

    // Exit. `allow` is asked for every exit request, including the one the
    // closing of the last window would make; returning false refuses it.
    virtual void set_exit_filter(std::function<bool()> allow) = 0;
    virtual void request_exit(int status) = 0;
};

// Windows hosting web views, and their pages' events and commands. Closing
// the last window makes an exit request, which the exit filter decides.
class WindowShell {
  public:
    virtual ~WindowShell() = default;

    // Main thread only. create_window returns nullptr on failure.
    virtual Window* create_window(const WindowOptions& options) = 0;
    virtual Window* find_window(std::string_view label) = 0;

    // Delivers a named event to every page; `json_payload` is JSON text.
    // Main thread only.
    virtual void emit(const std::string& event, const std::string& json_payload) = 0;

    virtual void set_command_handler(CommandHandler handler) = 0;
};

// All the core uses: the desktop and the windows.
class Shell : public Desktop, public WindowShell {};

struct AppHooks {
    // Runs once on the main thread when the event loop starts, before any
    // window exists. Returning false aborts start-up.
    std::function<bool(Shell&)> setup;
    // A later launch handed its message to this instance; main thread.
    std::function<void(std::string_view message)> on_second_launch;
    // Runs once on the main thread after the event loop has ended, while the
    // shell still exists, when `setup` had succeeded.
    std::function<void()> teardown;
    // What this launch tells an instance already running: a lower-case word,
    // optionally a space and a number.
    std::string message = "activate";
    // False when this launch only acts on a running instance: without one,
    // run() says so on stderr and returns 1.
    bool may_start = true;
    // "x11" or "wayland" to force how windows are shown; empty: the backend
    // chooses by what the session offers.
    std::string window_backend;
};

// The backend's entry. If another instance of this user runs, hands it
// `hooks.message` and returns 0; otherwise builds the shell, runs `setup`,
// runs the event loop and returns the exit status.
int run(const AppHooks& hooks);

}  // namespace platform
