#include "platform/gtk/gtk_window.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/gtk/app_urls.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_window_shell.h"
#include "platform/gtk/x11_time.h"
#include "platform/wayland/overlay.h"

namespace platform::gtk {
namespace {

int to_pixels(double logical) {
    return static_cast<int>(std::clamp(std::lround(logical), 1L, 32767L));
}

// Settles after the page's next two animation frames. WebKit runs a page's
// next frame only once the view has drawn its last one, so by then whatever
// the page had laid out when asked is in the view.
constexpr const char* kTwoFrames =
    "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));";

// How long a page's frames are awaited before its window is shown all the
// same: the page had drawn what it asked to show, and a page whose frames
// stall for good (its web process stuck) must not keep its window unseen.
constexpr guint kFramesWaitMaxMs = 2000;

// Has `window` take the pointer inside `region` only; nullopt: everywhere.
void shape_input(GdkWindow* window, const std::optional<std::vector<Rect>>& region) {
    if (!region) {
        gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
        return;
    }
    cairo_region_t* shape = cairo_region_create();
    for (const Rect& r : *region) {
        const cairo_rectangle_int_t rect{r.x, r.y, r.width, r.height};
        cairo_region_union_rectangle(shape, &rect);
    }
    gdk_window_input_shape_combine_region(window, shape, 0, 0);
    cairo_region_destroy(shape);
}

int to_coordinate(double logical) {
    return static_cast<int>(std::clamp(std::lround(logical), -32768L, 32767L));
}

}  // namespace

GtkShellWindow::GtkShellWindow(GtkWindowShell& shell, WebEngine& engine,
                               const WindowOptions& options)
    : shell_(shell),
      label_(options.label),
      resizable_(options.resizable),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      skip_taskbar_(options.skip_taskbar),
      focused_(options.focused),
      shown_by_page_(options.shown_by_page),
      on_screen_(options.on_screen) {
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, options.title.c_str());
    if (options.transparent) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
            gtk_widget_set_visual(window_, visual);
        }
        gtk_widget_set_app_paintable(window_, TRUE);
    }
    gtk_window_set_decorated(window, options.decorations);
    gtk_window_set_resizable(window, options.resizable);
    const int width = to_pixels(options.size.width);
    const int height = to_pixels(options.size.height);
    // A window the user cannot resize ignores its default size.
    if (options.resizable) {
        gtk_window_set_default_size(window, width, height);
    } else {
        gtk_widget_set_size_request(window_, width, height);
    }
    GdkGeometry geometry{};
    int hints = 0;
    if (options.min_size) {
        geometry.min_width = to_pixels(options.min_size->width);
        geometry.min_height = to_pixels(options.min_size->height);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (options.max_size) {
        geometry.max_width = to_pixels(options.max_size->width);
        geometry.max_height = to_pixels(options.max_size->height);
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
    }
    if (options.overlay && wayland::overlays_supported()) {
        wayland::make_overlay(window, options.focused);
        overlay_box_ = {0, 0, width, height};
    }
    if (options.x && options.y) {
        set_position(*options.x, *options.y);
    } else if (options.centered) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }
    gtk_window_set_keep_above(window, options.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, options.skip_taskbar);
    if (!options.focused) {
        gtk_window_set_accept_focus(window, FALSE);
        gtk_window_set_focus_on_map(window, FALSE);
    }

    WebViewOptions view_options;
    view_options.start_script = bridge::start_script(label_, options.init_script);
    view_options.transparent = options.transparent;
    view_options.focusable = options.focused;
    view_ = engine.create_view(view_options, *this);
    GtkWidget* view = view_->widget();
    gtk_container_add(GTK_CONTAINER(window_), view);
    gtk_widget_show(view);

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), this);
    g_signal_connect(view, "size-allocate", G_CALLBACK(on_allocate), this);

    view_->load(app_page_uri(options.page));
    if (options.visible) {
        show();
    } else if (!options.ahead_of_need) {
        stage();
    }
}

GtkShellWindow::~GtkShellWindow() {
    stop_waiting_for_paint();
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_->widget(), this);
    view_.reset();
    gtk_widget_destroy(window_);
}

void GtkShellWindow::stage() {
    staged_ = true;
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
    gtk_widget_realize(window_);
    // A toplevel takes its opacity to the window system only once realized.
    gtk_widget_set_opacity(window_, 0);
    shape_input(gtk_widget_get_window(window_), std::vector<Rect>{});  // no input at all
    gtk_widget_show(window_);
}

void GtkShellWindow::unstage() {
    stop_waiting_for_paint();
    if (!staged_) {
        return;
    }
    staged_ = false;
    apply_input_region();
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), skip_taskbar_);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), skip_taskbar_);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), focused_);
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), focused_);
    gtk_widget_set_opacity(window_, 1);
}

void GtkShellWindow::set_input_region(std::optional<std::vector<Rect>> region) {
    input_region_ = std::move(region);
    if (!staged_) {
        apply_input_region();
    }
}

void GtkShellWindow::apply_input_region() {
    GdkWindow* window = gtk_widget_get_window(window_);
    if (window != nullptr) {  // else not realized yet: applied once it is put on the screen
        shape_input(window, input_region_);
    }
}

void GtkShellWindow::reveal_after_paint() {
    if (frames_wait_ || paint_handler_ != 0) {
        return;
    }
    frames_wait_ = std::make_shared<bool>();
    view_->call_async_function(kTwoFrames, [this, waiting = std::weak_ptr(frames_wait_)](
                                               std::optional<std::string>, std::string) {
        // A page that cannot answer is revealed all the same.
        if (!waiting.expired()) {
            frames_arrived();
        }
    });
    frames_overdue_ = g_timeout_add(kFramesWaitMaxMs, on_frames_overdue, this);
}

void GtkShellWindow::frames_arrived() {
    stop_waiting_for_frames();
    reveal_after_window_paints();
}

void GtkShellWindow::stop_waiting_for_frames() {
    frames_wait_.reset();
    if (frames_overdue_ != 0) {
        g_source_remove(frames_overdue_);
        frames_overdue_ = 0;
    }
}

gboolean GtkShellWindow::on_frames_overdue(gpointer data) {
    auto* self = static_cast<GtkShellWindow*>(data);
    self->frames_overdue_ = 0;
    self->frames_arrived();
    return G_SOURCE_REMOVE;
}

void GtkShellWindow::reveal_after_window_paints() {
    // Two paints: the one already on its way may have begun before the
    // page's last frame arrived.
    paints_to_wait_ = 2;
    paint_clock_ = GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(window_)));
    paint_handler_ =
        g_signal_connect(paint_clock_, "after-paint", G_CALLBACK(on_after_paint), this);
    gtk_widget_queue_draw(view_->widget());
}

void GtkShellWindow::stop_waiting_for_paint() {
    stop_waiting_for_frames();
    if (paint_handler_ == 0) {
        return;
    }
    g_signal_handler_disconnect(paint_clock_, paint_handler_);
    g_object_unref(paint_clock_);
    paint_clock_ = nullptr;
    paint_handler_ = 0;
}

void GtkShellWindow::on_after_paint(GdkFrameClock*, gpointer data) {
    auto* self = static_cast<GtkShellWindow*>(data);
    if (--self->paints_to_wait_ > 0) {
        gtk_widget_queue_draw(self->view_->widget());
        return;
    }
    self->unstage();
    if (self->focused_) {
        self->focus();
    }
    self->came_on_screen();
}

void GtkShellWindow::show() {
    if (shown_by_page_ && !page_asked_) {
        // Mapped unseen meanwhile, so the page draws and places its content.
        shell_asked_ = true;
        if (!staged_ && !gtk_widget_get_visible(window_)) {
            stage();
            shell_.window_visibility_changed();
        }
        return;
    }
    put_on_screen();
}

void GtkShellWindow::show_from_page() {
    page_asked_ = true;
    if (!shown_by_page_ || shell_asked_) {
        put_on_screen();
    }
}

void GtkShellWindow::put_on_screen() {
    if (staged_) {
        reveal_after_paint();
        return;
    }
    const bool coming = !gtk_widget_get_visible(window_);
    gtk_widget_show(window_);
    apply_input_region();
    shell_.window_visibility_changed();
    if (coming) {
        came_on_screen();
    }
}

void GtkShellWindow::came_on_screen() const {
    if (on_screen_) {
        on_screen_();
    }
}

void GtkShellWindow::hide() {
    shell_asked_ = false;
    page_asked_ = false;
    unstage();
    gtk_widget_hide(window_);
    shell_.window_visibility_changed();
}

void GtkShellWindow::close() {
    shell_.close_window(*this);
}

void GtkShellWindow::focus() {
    gtk_window_present_with_time(GTK_WINDOW(window_), x11_server_time(window_));
}

void GtkShellWindow::unminimize() {
    gtk_window_deiconify(GTK_WINDOW(window_));
}

void GtkShellWindow::minimize() {
    gtk_window_iconify(GTK_WINDOW(window_));
}

void GtkShellWindow::set_size(double width, double height) {
    const int w = to_pixels(width);
    const int h = to_pixels(height);
    if (overlay_box_) {
        overlay_box_->width = w;
        overlay_box_->height = h;
        place_overlay();
        return;
    }
    if (!resizable_) {
        gtk_widget_set_size_request(window_, w, h);
    }
    gtk_window_resize(GTK_WINDOW(window_), w, h);
}

void GtkShellWindow::set_position(double x, double y) {
    if (!overlay_box_) {
        gtk_window_move(GTK_WINDOW(window_), to_coordinate(x), to_coordinate(y));
        return;
    }
    overlay_box_->x = to_coordinate(x);
    overlay_box_->y = to_coordinate(y);
    place_overlay();
}

void GtkShellWindow::set_monitor(std::optional<Rect> frame) {
    if (overlay_box_) {
        overlay_monitor_ = frame;
        place_overlay();
    }
}

void GtkShellWindow::place_overlay() {
    const bool fills = wayland::place_overlay(GTK_WINDOW(window_), overlay_monitor_, *overlay_box_);
    // Covering its output, the overlay takes its size from the compositor.
    if (!resizable_) {
        gtk_widget_set_size_request(window_, fills ? -1 : overlay_box_->width,
                                    fills ? -1 : overlay_box_->height);
    }
    if (!fills) {
        gtk_window_resize(GTK_WINDOW(window_), overlay_box_->width, overlay_box_->height);
    }
}

void GtkShellWindow::set_title(const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void GtkShellWindow::set_always_on_top(bool on_top) {
    gtk_window_set_keep_above(GTK_WINDOW(window_), on_top);
}

void GtkShellWindow::start_dragging() {
    if (press_) {
        gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press_->button),
                                   static_cast<gint>(press_->x_root),
                                   static_cast<gint>(press_->y_root), press_->time);
    }
}

int GtkShellWindow::scale() const {
    return gtk_widget_get_scale_factor(window_);
}

WindowState GtkShellWindow::state() const {
    WindowState state;
    state.label = label_;
    state.title = gtk_window_get_title(GTK_WINDOW(window_));
    state.visible = gtk_widget_get_visible(window_) && !staged_;
    state.focused = gtk_window_is_active(GTK_WINDOW(window_));
    if (GdkWindow* gdk_window = gtk_widget_get_window(window_)) {
        const GdkWindowState flags = gdk_window_get_state(gdk_window);
        state.above = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
        state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    }
    state.overlay = overlay_box_.has_value();
    gtk_window_get_position(GTK_WINDOW(window_), &state.x, &state.y);
    gtk_window_get_size(GTK_WINDOW(window_), &state.width, &state.height);
    return state;
}

void GtkShellWindow::on_page_message(const std::string& text, std::shared_ptr<Reply> reply) {
    bridge::deliver(text, *this, std::move(reply));
}

void GtkShellWindow::run_command(CommandCall call, std::shared_ptr<Reply> reply) {
    shell_.run_command(std::move(call), std::move(reply));
}

void GtkShellWindow::emit(const std::string& event, const std::string& json_payload) {
    shell_.emit(event, json_payload);
}

std::pair<int, int> GtkShellWindow::logical_size() const {
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    return {width, height};
}

void GtkShellWindow::on_alert(const std::string& text) {
    message_box(text, GTK_WINDOW(window_));
}

void GtkShellWindow::on_confirm(const std::string& text, std::function<void(bool)> answer) {
    yes_no_box(text, std::move(answer), GTK_WINDOW(window_));
}

std::string GtkShellWindow::parent_handle() const {
    gtk_widget_realize(window_);
    GdkWindow* window = gtk_widget_get_window(window_);
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) {
        return {};
    }
    char handle[32];
    std::snprintf(handle, sizeof handle, "x11:%lx", gdk_x11_window_get_xid(window));
    return handle;
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkShellWindow*>(data)->close();
    return TRUE;
}

gboolean GtkShellWindow::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkShellWindow*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
        self->press_ = Press{event->button, event->x_root, event->y_root, event->time};
    } else if (event->type == GDK_BUTTON_RELEASE) {
        self->press_.reset();
    }
    return FALSE;
}

void GtkShellWindow::on_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<GtkShellWindow*>(data);
    const int width = allocation->width * self->scale();
    const int height = allocation->height * self->scale();
    if (width == self->reported_width_ && height == self->reported_height_) {
        return;
    }
    self->reported_width_ = width;
    self->reported_height_ = height;
    const auto script = bridge::dispatch_script(
        bridge::kResizedEvent, nlohmann::json{{"width", width}, {"height", height}}.dump());
    self->run_script(*script);
}

}  // namespace platform::gtk
