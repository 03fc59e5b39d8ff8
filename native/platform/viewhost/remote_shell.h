// The tray process's shell: windows live in a view host process that this
// shell starts when a window is needed and lets go once none has been in use
// for the release delay; everything else (tray, dialogs, posting, exit) is
// this process's own window-less desktop. The web engine is never loaded
// here. Main thread only, except post().
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/main_thread.h"
#include "platform/shell.h"
#include "platform/viewhost/host_process.h"
#include "platform/viewhost/protocol.h"
#include "platform/viewhost/view_probe.h"

namespace platform::viewhost {

class RemoteWindow;
struct HostLink;

class RemoteShell final : public Shell {
  public:
    struct Config {
        // Starts a host; nullopt when it cannot.
        std::function<std::optional<StartedHost>()> start_host;
        // Once no window has been in use this long, the host goes.
        std::chrono::seconds release_after{60};
    };

    RemoteShell(Desktop& local, Config config);
    ~RemoteShell() override;
    RemoteShell(const RemoteShell&) = delete;
    RemoteShell& operator=(const RemoteShell&) = delete;

    Window* create_window(const WindowOptions& options) override;
    Window* find_window(std::string_view label) override;
    std::vector<Monitor> monitors() override { return local_.monitors(); }
    std::optional<Point> working_point() override { return local_.working_point(); }
    void set_monitors_changed(std::function<void()> changed) override {
        local_.set_monitors_changed(std::move(changed));
    }
    bool post(std::function<void()> task) override { return local_.post(std::move(task)); }
    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        local_.post_after(delay, std::move(task));
    }
    void emit(const std::string& event, const std::string& json_payload) override;
    void set_command_handler(CommandHandler handler) override;
    std::unique_ptr<Tray> create_tray(TrayOptions options) override {
        return local_.create_tray(std::move(options));
    }
    void open_file(const std::string& title, std::optional<FileFilter> filter,
                   PathCallback done) override {
        local_.open_file(title, std::move(filter), std::move(done));
    }
    void save_file(const std::string& title, std::optional<FileFilter> filter,
                   const std::string& proposed_name, PathCallback done) override {
        local_.save_file(title, std::move(filter), proposed_name, std::move(done));
    }
    void message(const std::string& text) override { local_.message(text); }
    void ask_yes_no(const std::string& text, std::function<void(bool)> done) override {
        local_.ask_yes_no(text, std::move(done));
    }
    bool set_login_item(bool enabled, const std::vector<std::string>& arguments) override {
        return local_.set_login_item(enabled, arguments);
    }
    std::filesystem::path config_home() override { return local_.config_home(); }
    std::filesystem::path data_home() override { return local_.data_home(); }
    Presence presence(std::chrono::minutes away_after) override {
        return local_.presence(away_after);
    }
    void set_exit_filter(std::function<bool()> allow) override {
        local_.set_exit_filter(std::move(allow));
    }
    void request_exit(int status) override { local_.request_exit(status); }

    // A test hook's question (remote_probe.h), answered by the host; with no
    // host, there are no windows.
    void probe(protocol::Probe question, ProbeDone done);

    // The parent handle of the settings window, whose page asks for every
    // file chooser; empty when it is not open.
    std::string dialog_parent();

    // For the windows.
    void send_op(const RemoteWindow& window, protocol::Action action);
    void close_window(RemoteWindow& window);

  private:
    bool ensure_host();
    // The window of this id; null once retired.
    RemoteWindow* window_of(long long id);
    void on_message(const HostLink& from, const nlohmann::json& message);
    void on_host_ended(const HostLink& from, const std::string& reason);
    void drop_host();
    void retire_windows(const std::vector<long long>& ids);
    void set_in_use(bool in_use);
    void schedule_reap();
    static gboolean on_release(gpointer data);
    static gboolean on_reap(gpointer data);

    const MainThread main_thread_{};
    Desktop& local_;
    Config config_;
    CommandHandler command_handler_;
    std::shared_ptr<HostLink> host_;
    std::vector<std::unique_ptr<RemoteWindow>> windows_;
    // Gone from the core's view, destroyed outside the calls that retired
    // them: a core call may still hold the pointer, a channel may be inside
    // its own callback.
    std::vector<std::unique_ptr<RemoteWindow>> retired_windows_;
    std::vector<std::shared_ptr<HostLink>> retired_hosts_;
    std::map<long long, ProbeDone> probes_;
    long long next_window_ = 1;
    long long next_probe_ = 1;
    guint release_source_ = 0;
    guint reap_source_ = 0;
    protocol::Refusals refusals_;
};

}  // namespace platform::viewhost
