#include "platform/gtk/gtk_window_shell.h"

#include <algorithm>

#include "platform/bridge/bridge.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/webview.h"

namespace platform::gtk {

GtkWindowShell::GtkWindowShell(MainLoop& loop, const assets::Table& web_ui,
                               std::function<void()> windows_changed)
    : loop_(loop), web_ui_(web_ui), windows_changed_(std::move(windows_changed)) {}

GtkWindowShell::~GtkWindowShell() {
    if (reap_source_ != 0) {
        g_source_remove(reap_source_);
    }
    windows_.clear();
    closed_.clear();
    engine_.reset();
}

Window* GtkWindowShell::create_window(const WindowOptions& options) {
    main_thread_.check();
    if (find_window(options.label) != nullptr) {
        return nullptr;
    }
    // The web engine, and with it the web process, starts with the first window.
    if (!engine_) {
        engine_ = create_web_engine(web_ui_);
    }
    windows_.push_back(std::make_unique<GtkShellWindow>(*this, *engine_, options));
    window_visibility_changed();
    return windows_.back().get();
}

Window* GtkWindowShell::find_window(std::string_view label) {
    main_thread_.check();
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [label](const auto& w) { return w->label() == label; });
    return it == windows_.end() ? nullptr : it->get();
}

std::vector<GtkShellWindow*> GtkWindowShell::windows() const {
    std::vector<GtkShellWindow*> result;
    for (const auto& window : windows_) {
        result.push_back(window.get());
    }
    return result;
}

void GtkWindowShell::emit(const std::string& event, const std::string& json_payload) {
    main_thread_.check();
    const auto script = bridge::dispatch_script(event, json_payload);
    if (!script) {
        return;
    }
    for (const auto& window : windows_) {
        window->run_script(*script);
    }
}

void GtkWindowShell::set_command_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
}

void GtkWindowShell::run_command(CommandCall call, std::shared_ptr<Reply> reply) {
    if (!command_handler_) {
        reply->reject("unknown command: " + call.name);
        return;
    }
    command_handler_(std::move(call), std::move(reply));
}

void GtkWindowShell::close_window(GtkShellWindow& window) {
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [&window](const auto& w) { return w.get() == &window; });
    if (it == windows_.end()) {
        return;
    }
    window.hide();
    // A page's close() arrives inside one of its view's signal handlers, where
    // the view must not be destroyed yet.
    closed_.push_back(std::move(*it));
    windows_.erase(it);
    if (reap_source_ == 0) {
        reap_source_ = g_idle_add(reap_closed, this);
    }
    window_visibility_changed();
    if (windows_.empty()) {
        loop_.request_exit(0);
    }
}

void GtkWindowShell::window_visibility_changed() {
    if (windows_changed_) {
        windows_changed_();
    }
}

bool GtkWindowShell::in_use() const {
    return std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->mapped(); });
}

gboolean GtkWindowShell::reap_closed(gpointer data) {
    auto* self = static_cast<GtkWindowShell*>(data);
    self->reap_source_ = 0;
    self->closed_.clear();
    return G_SOURCE_REMOVE;
}

}  // namespace platform::gtk
