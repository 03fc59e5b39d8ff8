#include "platform/gtk/gtk_desktop.h"

#include <gtk/gtk.h>

#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/tray.h"
#include "platform/linux/autostart.h"
#include "platform/linux/xdg_dirs.h"

namespace platform::gtk {

GtkDesktop::GtkDesktop(MainLoop& loop, DesktopConfig config)
    : loop_(loop), config_(std::move(config)) {}

GtkDesktop::~GtkDesktop() {
    if (monitors_changed_) {
        g_signal_handlers_disconnect_by_data(gdk_display_get_default(), this);
    }
}

namespace {

Rect physical(const GdkRectangle& area, int scale) {
    return {area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

}  // namespace

std::vector<Monitor> GtkDesktop::monitors() {
    main_thread_.check();
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return {};
    }
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    std::vector<Monitor> result;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle frame;
        GdkRectangle work;
        gdk_monitor_get_geometry(monitor, &frame);
        gdk_monitor_get_workarea(monitor, &work);
        const int scale = gdk_monitor_get_scale_factor(monitor);
        result.push_back({physical(frame, scale), physical(work, scale), static_cast<double>(scale),
                          monitor == primary});
    }
    return result;
}

std::optional<Point> GtkDesktop::working_point() {
    return config_.working_point ? config_.working_point() : std::nullopt;
}

void GtkDesktop::set_monitors_changed(std::function<void()> changed) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return;
    }
    if (!monitors_changed_) {
        const auto on_change = +[](GdkDisplay*, GdkMonitor*, gpointer data) {
            auto* self = static_cast<GtkDesktop*>(data);
            if (self->monitors_changed_) {
                self->monitors_changed_();
            }
        };
        g_signal_connect(display, "monitor-added", G_CALLBACK(on_change), this);
        g_signal_connect(display, "monitor-removed", G_CALLBACK(on_change), this);
    }
    monitors_changed_ = std::move(changed);
}

std::unique_ptr<Tray> GtkDesktop::create_tray(TrayOptions options) {
    main_thread_.check();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(config_.icon_png.data());
    return platform::gtk::create_tray(std::move(options),
                                      std::span(bytes, config_.icon_png.size()));
}

void GtkDesktop::open_file(const std::string& title, std::optional<FileFilter> filter,
                           PathCallback done) {
    main_thread_.check();
    open_file_dialog(title, std::move(filter), dialog_parent_ ? dialog_parent_() : "",
                     std::move(done));
}

void GtkDesktop::save_file(const std::string& title, std::optional<FileFilter> filter,
                           const std::string& proposed_name, PathCallback done) {
    main_thread_.check();
    save_file_dialog(title, std::move(filter), proposed_name,
                     dialog_parent_ ? dialog_parent_() : "", std::move(done));
}

void GtkDesktop::message(const std::string& text) {
    main_thread_.check();
    message_box(text);
}

void GtkDesktop::ask_yes_no(const std::string& text, std::function<void(bool)> done) {
    main_thread_.check();
    yes_no_box(text, std::move(done));
}

bool GtkDesktop::set_login_item(bool enabled, const std::vector<std::string>& arguments) {
    const std::filesystem::path home = xdg::config_home();
    if (home.empty()) {
        return false;
    }
    if (!enabled) {
        return xdg::remove_autostart(home, config_.app_id);
    }
    const auto executable = xdg::running_executable();
    return executable &&
           xdg::write_autostart(home, {config_.app_id, config_.app_name, *executable, arguments});
}

std::filesystem::path GtkDesktop::config_home() {
    return xdg::config_home();
}

std::filesystem::path GtkDesktop::data_home() {
    return xdg::data_home();
}

Presence GtkDesktop::presence(std::chrono::minutes away_after) {
    return config_.presence ? config_.presence->read(away_after) : Presence{};
}

}  // namespace platform::gtk
