// The view host's shell: GTK windows hosting WebKit views, the events sent to
// their pages and the commands the pages call.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/gtk/main_loop.h"
#include "platform/main_thread.h"
#include "platform/shell.h"

namespace platform::gtk {

class GtkShellWindow;
class WebEngine;

class GtkWindowShell final : public WindowShell {
  public:
    // Call after gtk_init. `loop` and `web_ui`, which the pages are served
    // from, outlive the shell. `windows_changed` runs on the main thread when
    // a window was created, shown, hidden or closed.
    GtkWindowShell(MainLoop& loop, const assets::Table& web_ui,
                   std::function<void()> windows_changed);
    ~GtkWindowShell() override;
    GtkWindowShell(const GtkWindowShell&) = delete;
    GtkWindowShell& operator=(const GtkWindowShell&) = delete;

    Window* create_window(const WindowOptions& options) override;
    Window* find_window(std::string_view label) override;
    void emit(const std::string& event, const std::string& json_payload) override;
    void set_command_handler(CommandHandler handler) override;

    // Whether a window is shown or staged to be shown.
    bool in_use() const;
    // Open windows, oldest first.
    std::vector<GtkShellWindow*> windows() const;

    // For the windows: a page's command call, and a window's close.
    void run_command(CommandCall call, std::shared_ptr<Reply> reply);
    void close_window(GtkShellWindow& window);
    // A window was shown or hidden.
    void window_visibility_changed();

  private:
    static gboolean reap_closed(gpointer data);

    const MainThread main_thread_{};
    MainLoop& loop_;
    const assets::Table& web_ui_;
    std::function<void()> windows_changed_;
    std::unique_ptr<WebEngine> engine_;
    std::vector<std::unique_ptr<GtkShellWindow>> windows_;
    std::vector<std::unique_ptr<GtkShellWindow>> closed_;
    guint reap_source_ = 0;
    CommandHandler command_handler_;
};

}  // namespace platform::gtk
