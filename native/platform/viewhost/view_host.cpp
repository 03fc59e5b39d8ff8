#include "platform/viewhost/view_host.h"

namespace platform::viewhost {

namespace p = protocol;
using nlohmann::json;

ViewHost::ViewHost(WindowShell& shell, Send send, std::function<bool()> in_use, ViewProbe* probe)
    : shell_(shell),
      send_(std::move(send)),
      in_use_(std::move(in_use)),
      probe_(probe),
      refusals_("tray process") {
    shell_.set_command_handler([this](CommandCall command, std::shared_ptr<Reply> reply) {
        const long long call = next_call_++;
        calls_[call] = std::move(reply);
        send_(p::Invoke{call, std::move(command)});
    });
}

void ViewHost::handle(const json& frame) {
    const result::Result<p::ToHost> read = p::read_to_host(frame);
    if (!read) {
        refusals_.report(read.error());
        return;
    }
    std::visit(p::Visit{
                   [this](const p::Create& m) { create(m); },
                   [this](const p::Op& m) {
                       if (Window* target = window(m.id)) {
                           operate(*target, m.action);
                       }
                   },
                   [this](const p::Emit& m) { shell_.emit(m.event, m.payload); },
                   [this](const p::Reply& m) { settle(m); },
                   [this](const p::Probe& m) { answer_probe(m); },
               },
               *read);
}

Window* ViewHost::window(long long id) {
    const auto it = windows_.find(id);
    // A window the shell closed may have made way for a new one of its label.
    if (it == windows_.end() || shell_.find_window(it->second.label) != it->second.window) {
        return nullptr;
    }
    return it->second.window;
}

void ViewHost::create(const p::Create& message) {
    const long long key = message.id;
    if (windows_.contains(key)) {
        return;
    }
    // Registered before creating, as being created: the shell reports the
    // new window before create_window returns.
    windows_[key] = Created{message.options.label, nullptr};
    WindowOptions options = message.options;
    options.on_screen = [this, key] { send_(p::OnScreen{key}); };
    Window* created = shell_.create_window(options);
    if (created == nullptr) {
        windows_.erase(key);
        report({key});
        return;
    }
    windows_[key].window = created;
    // The shell holds one window per label, so any other of this label is
    // closed, even where the new window took the old one's address.
    std::vector<long long> replaced;
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (it->first != key && it->second.label == message.options.label) {
            replaced.push_back(it->first);
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
    if (!replaced.empty()) {
        report(std::move(replaced));
    }
    // The tray process's file choosers stand above the window by this name.
    if (std::string handle = created->parent_handle(); !handle.empty()) {
        send_(p::Created{key, std::move(handle)});
    }
    windows_changed();
}

void ViewHost::operate(Window& target, const p::Action& action) {
    std::visit(p::Visit{
                   [&](p::Show) { target.show(); },
                   [&](p::Hide) { target.hide(); },
                   [&](p::Close) { target.close(); },
                   [&](p::Focus) { target.focus(); },
                   [&](p::Unminimize) { target.unminimize(); },
                   [&](const p::SetSize& a) { target.set_size(a.width, a.height); },
                   [&](const p::SetPosition& a) { target.set_position(a.x, a.y); },
                   [&](const p::SetMonitor& a) { target.set_monitor(a.frame); },
                   [&](const p::SetTitle& a) { target.set_title(a.title); },
                   [&](const p::SetAlwaysOnTop& a) { target.set_always_on_top(a.on_top); },
               },
               action);
}

void ViewHost::settle(const p::Reply& message) {
    const auto it = calls_.find(message.call);
    if (it == calls_.end()) {
        return;
    }
    const std::shared_ptr<Reply> reply = std::move(it->second);
    calls_.erase(it);
    if (!message.ok) {
        reply->reject(message.text);
    } else if (json::accept(message.text)) {
        reply->resolve(message.text);
    } else {
        reply->reject("malformed reply from the tray process");
    }
}

void ViewHost::answer_probe(const p::Probe& message) {
    ProbeDone done = [send = send_, call = message.call](ProbeAnswer answer) {
        send(p::Probed{call, std::move(answer)});
    };
    if (probe_ == nullptr) {
        done({ProbeError::no_window, "no test hook in this build"});
        return;
    }
    switch (message.what) {
        case p::Probe::What::list:
            probe_->list_windows(std::move(done));
            break;
        case p::Probe::What::eval:
            probe_->eval(message.label, message.text, std::move(done));
            break;
        case p::Probe::What::navigate:
            probe_->navigate(message.label, message.text, std::move(done));
            break;
    }
}

void ViewHost::windows_changed() {
    std::vector<long long> closed;
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (it->second.window == nullptr ||
            shell_.find_window(it->second.label) == it->second.window) {
            ++it;
        } else {
            closed.push_back(it->first);
            it = windows_.erase(it);
        }
    }
    report(std::move(closed));
}

void ViewHost::report(std::vector<long long> closed) {
    const bool in_use = in_use_();
    if (closed.empty() && in_use == reported_in_use_) {
        return;
    }
    reported_in_use_ = in_use;
    send_(p::Windows{std::move(closed), in_use});
}

}  // namespace platform::viewhost
