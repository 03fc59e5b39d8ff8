// The tray process's shell: the tray, dialogs, the login item, per-user
// directories, presence, monitors and the main loop. It has no windows: those
// live in the view host (viewhost/remote_shell.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/main_loop.h"
#include "platform/linux/session_presence.h"
#include "platform/main_thread.h"
#include "platform/shell.h"

namespace platform::gtk {

struct DesktopConfig {
    std::string icon_png;  // the application icon; empty for none
    std::string app_id;    // names the autostart entry
    std::string app_name;
    // What presence() reads; none: someone at work, nothing full screen.
    std::shared_ptr<SessionPresence> presence = {};
    // Where the person works (see Desktop::working_point); none: not known.
    std::function<std::optional<Point>()> working_point = {};
};

class GtkDesktop final : public Desktop {
  public:
    // Call after gtk_init; `loop` outlives the desktop.
    GtkDesktop(MainLoop& loop, DesktopConfig config);
    ~GtkDesktop() override;
    GtkDesktop(const GtkDesktop&) = delete;
    GtkDesktop& operator=(const GtkDesktop&) = delete;

    std::vector<Monitor> monitors() override;
    std::optional<Point> working_point() override;
    void set_monitors_changed(std::function<void()> changed) override;
    bool post(std::function<void()> task) override { return loop_.post(std::move(task)); }
    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        loop_.post_after(delay, std::move(task));
    }
    std::unique_ptr<Tray> create_tray(TrayOptions options) override;
    void open_file(const std::string& title, std::optional<FileFilter> filter,
                   PathCallback done) override;
    void save_file(const std::string& title, std::optional<FileFilter> filter,
                   const std::string& proposed_name, PathCallback done) override;
    void message(const std::string& text) override;
    void ask_yes_no(const std::string& text, std::function<void(bool)> done) override;
    bool set_login_item(bool enabled, const std::vector<std::string>& arguments) override;
    std::filesystem::path config_home() override;
    std::filesystem::path data_home() override;
    Presence presence(std::chrono::minutes away_after) override;
    void set_exit_filter(std::function<bool()> allow) override {
        loop_.set_exit_filter(std::move(allow));
    }
    void request_exit(int status) override { loop_.request_exit(status); }

    // The window file choosers stand above, asked for its parent handle at
    // each chooser; none by default.
    void set_dialog_parent(std::function<std::string()> parent) {
        dialog_parent_ = std::move(parent);
    }

  private:
    const MainThread main_thread_{};
    MainLoop& loop_;
    DesktopConfig config_;
    std::function<void()> monitors_changed_;
    std::function<std::string()> dialog_parent_;
};

}  // namespace platform::gtk
