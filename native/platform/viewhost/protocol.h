// The messages between the tray process and its view host, one struct each,
// with their reading and writing: both ends include this header, so the wire
// form is written once. Each message travels as one JSON object in a frame
// (frame.h), its kind in "type".
//
// To the host:   create, op, emit, reply, probe (test builds)
// From the host: invoke, created, windows, probed
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/shell.h"
#include "platform/viewhost/view_probe.h"
#include "result/result.h"

namespace platform::viewhost::protocol {

// ---- to the host

// Make a window; `id` names it in later messages.
struct Create {
    long long id = 0;
    WindowOptions options;
};

// Act on window `id`.
struct Show {};
struct Hide {};
struct Close {};
struct Focus {};
struct Unminimize {};
struct SetSize {
    double width = 0;  // logical pixels
    double height = 0;
};
struct SetPosition {
    double x = 0;  // logical pixels
    double y = 0;
};
// The monitor an overlay shows on, by its frame; none: the compositor chooses.
struct SetMonitor {
    std::optional<Rect> frame;  // logical pixels
};
struct SetTitle {
    std::string title;
};
struct SetAlwaysOnTop {
    bool on_top = false;
};
using Action = std::variant<Show, Hide, Close, Focus, Unminimize, SetSize, SetPosition, SetMonitor,
                            SetTitle, SetAlwaysOnTop>;
struct Op {
    long long id = 0;
    Action action;
};

// An application event for every page.
struct Emit {
    std::string event;
    std::string payload;  // JSON text
};

// The answer to the host's call `call`: a result (JSON text) or an error.
struct Reply {
    long long call = 0;
    bool ok = false;
    std::string text;
};

// A test hook's question: the windows, a script run in a page, or a page's
// navigation.
struct Probe {
    enum class What { list, eval, navigate };
    long long call = 0;
    What what = What::list;
    std::string label;
    std::string text;
};

using ToHost = std::variant<Create, Op, Emit, Reply, Probe>;

// ---- from the host

// A page's command call; answered with a Reply of the same `call`.
struct Invoke {
    long long call = 0;
    CommandCall command;
};

// Window `id` exists; file choosers stand above it by `parent_handle`.
struct Created {
    long long id = 0;
    std::string parent_handle;
};

// Window `id` came on the screen.
struct OnScreen {
    long long id = 0;
};

// Windows that closed, and whether any window is still in use.
struct Windows {
    std::vector<long long> closed;
    bool in_use = false;
};

// The answer to probe `call`.
struct Probed {
    long long call = 0;
    ProbeAnswer answer;
};

using FromHost = std::variant<Invoke, Created, OnScreen, Windows, Probed>;

nlohmann::json write(const ToHost& message);
nlohmann::json write(const FromHost& message);

// A message read off the wire, or why it is not one: an unknown type or a
// member missing or of the wrong kind.
result::Result<ToHost> read_to_host(const nlohmann::json& frame);
result::Result<FromHost> read_from_host(const nlohmann::json& frame);

// Writes a refused frame's reason to the error output, once for each reason:
// a peer that speaks otherwise would fill the log at every frame.
class Refusals {
  public:
    explicit Refusals(std::string from) : from_(std::move(from)) {}
    void report(const std::string& reason);

  private:
    std::string from_;
    std::set<std::string> reported_;
};

// Visits a message with one lambda per kind.
template <typename... Handlers>
struct Visit : Handlers... {
    using Handlers::operator()...;
};

}  // namespace platform::viewhost::protocol
