#include "platform/viewhost/remote_shell.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/viewhost/channel.h"
#include "platform/viewhost/host_process.h"
#include "platform/viewhost/protocol.h"

namespace platform::viewhost {

namespace p = protocol;
using nlohmann::json;

struct HostLink {
    pid_t pid;
    std::unique_ptr<Channel> channel;
};

class RemoteWindow final : public Window {
  public:
    RemoteWindow(RemoteShell& shell, long long id, std::string label,
                 std::function<void()> on_screen)
        : shell_(shell), id_(id), label_(std::move(label)), on_screen_(std::move(on_screen)) {}

    long long id() const { return id_; }
    const std::string& label() const override { return label_; }
    void show() override { shell_.send_op(*this, p::Show{}); }
    void hide() override { shell_.send_op(*this, p::Hide{}); }
    void close() override { shell_.close_window(*this); }
    void focus() override { shell_.send_op(*this, p::Focus{}); }
    void unminimize() override { shell_.send_op(*this, p::Unminimize{}); }
    void set_size(double width, double height) override {
        shell_.send_op(*this, p::SetSize{width, height});
    }
    void set_position(double x, double y) override { shell_.send_op(*this, p::SetPosition{x, y}); }
    void set_monitor(std::optional<Rect> frame) override {
        shell_.send_op(*this, p::SetMonitor{frame});
    }
    void set_always_on_top(bool on_top) override {
        shell_.send_op(*this, p::SetAlwaysOnTop{on_top});
    }
    void set_title(const std::string& title) override { shell_.send_op(*this, p::SetTitle{title}); }
    std::string parent_handle() const override { return parent_handle_; }
    void set_parent_handle(std::string handle) { parent_handle_ = std::move(handle); }
    // The host put the window on the screen.
    void came_on_screen() const {
        if (on_screen_) {
            on_screen_();
        }
    }

  private:
    RemoteShell& shell_;
    long long id_;
    std::string label_;
    std::string parent_handle_;  // as the host named it
    std::function<void()> on_screen_;
};

namespace {

// Settles a page's call in the host. Answers may come from any thread; they
// travel to the main thread, and reach the host that asked only if it still runs.
class RemoteReply final : public Reply {
  public:
    RemoteReply(Desktop& local, std::weak_ptr<HostLink> host, long long call)
        : local_(local), host_(std::move(host)), call_(call) {}
    ~RemoteReply() override { send(false, "the command gave no answer"); }

    void resolve(std::string json_text) override { send(true, std::move(json_text)); }
    void reject(std::string message) override { send(false, std::move(message)); }

  private:
    void send(bool ok, std::string text) {
        if (answered_.exchange(true)) {
            return;
        }
        local_.post([host = host_, answer = p::Reply{call_, ok, std::move(text)}] {
            if (const auto link = host.lock()) {
                link->channel->send(p::write(answer));
            }
        });
    }

    Desktop& local_;
    std::weak_ptr<HostLink> host_;
    long long call_;
    std::atomic<bool> answered_{false};
};

}  // namespace

RemoteShell::RemoteShell(Desktop& local, Config config)
    : local_(local), config_(std::move(config)), refusals_("view host") {}

RemoteShell::~RemoteShell() {
    for (guint source : {release_source_, reap_source_}) {
        if (source != 0) {
            g_source_remove(source);
        }
    }
}

bool RemoteShell::ensure_host() {
    if (host_ && host_->channel->open()) {
        return true;
    }
    if (host_) {
        retired_hosts_.push_back(std::move(host_));
        schedule_reap();
    }
    const auto started = config_.start_host();
    if (!started) {
        return false;
    }
    host_ = std::make_shared<HostLink>();
    host_->pid = started->pid;
    // Each callback names its host: a retired one may still be heard from
    // until it is reaped, and must not be taken for the current one.
    const HostLink& link = *host_;
    host_->channel = std::make_unique<Channel>(
        started->socket, [this, &link](const json& message) { on_message(link, message); },
        [this, &link](const std::string& reason) { on_host_ended(link, reason); });
    return true;
}

Window* RemoteShell::create_window(const WindowOptions& options) {
    main_thread_.check();
    if (find_window(options.label) != nullptr) {
        return nullptr;
    }
    const bool had_host = host_ && host_->channel->open();
    if (!ensure_host()) {
        return nullptr;
    }
    const long long id = next_window_++;
    host_->channel->send(p::write(p::Create{id, options}));
    windows_.push_back(std::make_unique<RemoteWindow>(*this, id, options.label, options.on_screen));
    // In use until the host says otherwise: a new window is shown or staged.
    // One made ready ahead of need changes nothing, and a host started for
    // it alone is released unless a window is shown.
    if (!options.ahead_of_need) {
        set_in_use(true);
    } else if (!had_host) {
        set_in_use(false);
    }
    return windows_.back().get();
}

RemoteWindow* RemoteShell::window_of(long long id) {
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [id](const auto& w) { return w->id() == id; });
    return it == windows_.end() ? nullptr : it->get();
}

Window* RemoteShell::find_window(std::string_view label) {
    main_thread_.check();
    const auto it = std::find_if(windows_.begin(), windows_.end(),
                                 [label](const auto& w) { return w->label() == label; });
    return it == windows_.end() ? nullptr : it->get();
}

std::string RemoteShell::dialog_parent() {
    const Window* settings = find_window("settings");
    return settings ? settings->parent_handle() : std::string();
}

void RemoteShell::emit(const std::string& event, const std::string& json_payload) {
    main_thread_.check();
    if (host_ && json::accept(json_payload)) {
        host_->channel->send(p::write(p::Emit{event, json_payload}));
    }
}

void RemoteShell::set_command_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
}

void RemoteShell::send_op(const RemoteWindow& window, p::Action action) {
    if (host_) {
        // A window shown is in use until the host says otherwise: the
        // release must not take the host while the show is on its way.
        const bool shows = std::holds_alternative<p::Show>(action);
        host_->channel->send(p::write(p::Op{window.id(), std::move(action)}));
        if (shows) {
            set_in_use(true);
        }
    }
}

void RemoteShell::close_window(RemoteWindow& window) {
    send_op(window, p::Close{});
    retire_windows({window.id()});
}

void RemoteShell::retire_windows(const std::vector<long long>& ids) {
    const bool had_windows = !windows_.empty();
    for (long long id : ids) {
        const auto it = std::find_if(windows_.begin(), windows_.end(),
                                     [id](const auto& w) { return w->id() == id; });
        if (it != windows_.end()) {
            retired_windows_.push_back(std::move(*it));
            windows_.erase(it);
        }
    }
    schedule_reap();
    // As with one process: the last window's close asks to exit (the exit
    // filter decides).
    if (had_windows && windows_.empty() && host_ && host_->channel->open()) {
        local_.request_exit(0);
    }
}

void RemoteShell::on_message(const HostLink& from, const json& frame) {
    if (&from != host_.get()) {
        return;
    }
    result::Result<p::FromHost> read = p::read_from_host(frame);
    if (!read) {
        refusals_.report(read.error());
        return;
    }
    std::visit(p::Visit{
                   [this](p::Invoke& m) {
                       auto reply = std::make_shared<RemoteReply>(local_, host_, m.call);
                       if (!command_handler_) {
                           reply->reject("unknown command: " + m.command.name);
                           return;
                       }
                       command_handler_(std::move(m.command), std::move(reply));
                   },
                   [this](const p::Created& m) {
                       if (RemoteWindow* window = window_of(m.id)) {
                           window->set_parent_handle(m.parent_handle);
                       }
                   },
                   [this](const p::OnScreen& m) {
                       if (RemoteWindow* window = window_of(m.id)) {
                           window->came_on_screen();
                       }
                   },
                   [this](const p::Windows& m) {
                       retire_windows(m.closed);
                       set_in_use(m.in_use);
                   },
                   [this](const p::Probed& m) {
                       const auto it = probes_.find(m.call);
                       if (it == probes_.end()) {
                           return;
                       }
                       ProbeDone done = std::move(it->second);
                       probes_.erase(it);
                       done(m.answer);
                   },
               },
               *read);
}

void RemoteShell::on_host_ended(const HostLink& from, const std::string& reason) {
    if (!reason.empty()) {
        std::fprintf(stderr, "view host refused: %s\n", reason.c_str());
        kill(from.pid, SIGKILL);
    }
    if (&from == host_.get()) {
        drop_host();
    }
}

void RemoteShell::drop_host() {
    // Its channel may be the caller: the host and its windows go later.
    // Closing our end tells a live host to end; the child watch reaps it.
    retired_hosts_.push_back(std::move(host_));
    retired_windows_.insert(retired_windows_.end(), std::make_move_iterator(windows_.begin()),
                            std::make_move_iterator(windows_.end()));
    windows_.clear();
    set_in_use(false);
    schedule_reap();
    auto waiting = std::move(probes_);
    probes_.clear();
    for (auto& [call, done] : waiting) {
        done({ProbeError::no_window, "the view host ended"});
    }
}

void RemoteShell::set_in_use(bool in_use) {
    if (in_use || !host_) {
        if (release_source_ != 0) {
            g_source_remove(release_source_);
            release_source_ = 0;
        }
        return;
    }
    if (release_source_ == 0) {
        release_source_ =
            g_timeout_add_seconds(static_cast<guint>(std::max<std::chrono::seconds::rep>(
                                      config_.release_after.count(), 0)),
                                  on_release, this);
    }
}

gboolean RemoteShell::on_release(gpointer data) {
    auto* self = static_cast<RemoteShell*>(data);
    self->release_source_ = 0;
    self->drop_host();
    return G_SOURCE_REMOVE;
}

void RemoteShell::schedule_reap() {
    if (reap_source_ == 0) {
        reap_source_ = g_idle_add(on_reap, this);
    }
}

gboolean RemoteShell::on_reap(gpointer data) {
    auto* self = static_cast<RemoteShell*>(data);
    self->reap_source_ = 0;
    self->retired_windows_.clear();
    self->retired_hosts_.clear();
    return G_SOURCE_REMOVE;
}

void RemoteShell::probe(p::Probe question, ProbeDone done) {
    if (!host_) {
        if (question.what == p::Probe::What::list) {
            done({ProbeError::none, "[]"});
        } else {
            done({ProbeError::no_window, question.label});
        }
        return;
    }
    question.call = next_probe_++;
    probes_[question.call] = std::move(done);
    host_->channel->send(p::write(question));
}

}  // namespace platform::viewhost
