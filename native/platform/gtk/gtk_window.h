// A GTK toplevel hosting one web view, and the page bridge's window half.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/bridge/bridge.h"
#include "platform/gtk/webview.h"
#include "platform/shell.h"

namespace platform::gtk {

class GtkWindowShell;

// A window's state as the window manager sees it; logical pixels.
struct WindowState {
    std::string label;
    std::string title;
    bool visible = false;
    bool focused = false;
    bool above = false;
    bool minimized = false;
    // A layer-shell surface above every window (on Wayland).
    bool overlay = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class GtkShellWindow final : public Window, private WebViewHost, private bridge::Page {
  public:
    GtkShellWindow(GtkWindowShell& shell, WebEngine& engine, const WindowOptions& options);
    ~GtkShellWindow() override;
    GtkShellWindow(const GtkShellWindow&) = delete;
    GtkShellWindow& operator=(const GtkShellWindow&) = delete;

    const std::string& label() const override { return label_; }
    void show() override;
    void hide() override;
    void close() override;
    void focus() override;
    void unminimize() override;
    void set_size(double width, double height) override;
    void set_position(double x, double y) override;
    void set_monitor(std::optional<Rect> frame) override;
    void set_always_on_top(bool on_top) override;
    void set_title(const std::string& title) override;
    std::string parent_handle() const override;

    // Runs a script in the window's page (event delivery).
    void run_script(const std::string& script) { view_->run_script(script); }
    WebView& view() { return *view_; }
    WindowState state() const;
    // Shown, or staged to be shown once its page has painted.
    bool mapped() const { return gtk_widget_get_visible(window_); }

  private:
    void on_page_message(const std::string& text, std::shared_ptr<Reply> reply) override;
    void on_alert(const std::string& text) override;
    void on_confirm(const std::string& text, std::function<void(bool)> answer) override;

    // The page's side of its window; show(), hide() and the rest are the Window's.
    void run_command(CommandCall call, std::shared_ptr<Reply> reply) override;
    void emit(const std::string& event, const std::string& json_payload) override;
    void minimize() override;
    void start_dragging() override;
    void set_input_region(std::optional<std::vector<Rect>> region) override;
    int scale() const override;
    std::pair<int, int> logical_size() const override;

    void show_from_page() override;
    void put_on_screen();
    void place_overlay();
    void stage();
    void unstage();
    void apply_input_region();
    void reveal_after_paint();
    void reveal_after_window_paints();
    void frames_arrived();
    void stop_waiting_for_frames();
    void stop_waiting_for_paint();
    void came_on_screen() const;

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data);
    static void on_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data);
    static void on_after_paint(GdkFrameClock*, gpointer data);
    static gboolean on_frames_overdue(gpointer data);

    GtkWindowShell& shell_;
    std::string label_;
    bool resizable_;
    GtkWidget* window_;
    bool skip_taskbar_;
    bool focused_;
    // Such a window goes on the screen once both have asked since it was
    // last hidden.
    bool shown_by_page_;
    std::function<void()> on_screen_;
    bool shell_asked_ = false;
    bool page_asked_ = false;
    // A window created hidden is mapped at once but transparent to the eye,
    // the pointer, the taskbar and the focus: WebKit renders no frame (and
    // runs no requestAnimationFrame) in a view that is not mapped, and pages
    // show their window only after their first frame.
    bool staged_ = false;
    // Where the page takes the pointer once the window is on the screen
    // (a toast's picture, not the room left around it for its shadow).
    std::optional<std::vector<Rect>> input_region_;
    // A staged window asked to show waits for two of the page's frames, then
    // for the window's own paints: the page's frame reaches the screen
    // through them, and only then does the window become visible. Held while
    // the page's frames are awaited; the paints still to come are counted.
    std::shared_ptr<bool> frames_wait_;
    guint frames_overdue_ = 0;  // shows it if the page's frames do not come
    GdkFrameClock* paint_clock_ = nullptr;
    gulong paint_handler_ = 0;
    int paints_to_wait_ = 0;
    std::unique_ptr<WebView> view_;
    // The press a page's startDragging() continues; cleared on release.
    struct Press {
        guint button;
        double x_root;
        double y_root;
        guint32 time;
    };
    std::optional<Press> press_;
    // An overlay's place in logical pixels, the desktop's coordinates, and
    // the monitor it is on (none: the compositor chooses); unset for a window
    // the window system places.
    std::optional<Rect> overlay_box_;
    std::optional<Rect> overlay_monitor_;
    int reported_width_ = -1;
    int reported_height_ = -1;
};

}  // namespace platform::gtk
