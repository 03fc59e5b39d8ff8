// The host's half of the protocol (protocol.h): creates and drives the
// windows the tray process asks for on the host's own shell, forwards the
// pages' command calls to the tray process and settles them with its
// replies, and reports windows that closed and whether any window is in use.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/shell.h"
#include "platform/viewhost/protocol.h"
#include "platform/viewhost/view_probe.h"

namespace platform::viewhost {

class ViewHost {
  public:
    using Send = std::function<void(const protocol::FromHost&)>;

    // `in_use`: whether any window is shown or staged to be shown. `probe`
    // may be null (no test hook): probes are then refused.
    ViewHost(WindowShell& shell, Send send, std::function<bool()> in_use, ViewProbe* probe);

    // One frame from the tray process. Frames naming a window this host did
    // not create, or a reply to a call it did not make, are dropped; frames
    // that are no message are reported.
    void handle(const nlohmann::json& frame);

    // The shell's windows changed (created, shown, hidden, closed).
    void windows_changed();

  private:
    struct Created {
        std::string label;
        Window* window;
    };

    Window* window(long long id);
    void create(const protocol::Create& message);
    static void operate(Window& target, const protocol::Action& action);
    void settle(const protocol::Reply& message);
    void answer_probe(const protocol::Probe& message);
    void report(std::vector<long long> closed);

    WindowShell& shell_;
    Send send_;
    std::function<bool()> in_use_;
    ViewProbe* probe_;
    std::map<long long, Created> windows_;
    std::map<long long, std::shared_ptr<Reply>> calls_;
    long long next_call_ = 1;
    bool reported_in_use_ = false;
    protocol::Refusals refusals_;
};

}  // namespace platform::viewhost
