// The native half of the page bridge, shared by every backend: pages post
// JSON text through one message handler (see page/shell_object.js); this
// reads those messages and writes the scripts that set the shell object up
// and deliver events. A backend supplies only the windows and web views.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/shell.h"
#include "result/result.h"

namespace platform::bridge {

// Name of the message handler the page posts to.
inline constexpr const char* kHandlerName = "blinker";

// Event delivered to one page only, after its window's content size changed;
// the payload is { width, height } in physical pixels.
inline constexpr std::string_view kResizedEvent = "blinker://resized";

struct Emit {
    std::string event;
    std::string payload;  // JSON text
};

enum class Action {
    show,
    hide,
    close,
    minimize,
    start_dragging,
    set_size,
    set_position,
    set_always_on_top,
    set_input_region,
    inner_size,
    scale_factor,
};

struct WindowCall {
    Action action;
    double x = 0;  // width for set_size
    double y = 0;  // height for set_size
    bool on_top = false;
    // For set_input_region: where the window takes the pointer, in whole
    // logical pixels of its content (each rectangle grown to whole pixels);
    // nullopt for all of it.
    std::optional<std::vector<Rect>> region{};
};

using Message = std::variant<CommandCall, Emit, WindowCall>;

// A page message, read once with the strict JSON reader, or the text the
// page's promise is rejected with. A command call's arguments nested too deep
// or with a key repeated are rejected naming the command and the argument.
result::Result<Message> parse(std::string_view text);

// The names of the window object's methods a page may call.
std::vector<std::string_view> window_methods();

// What a page's messages act on: the application's commands and events, and
// the window hosting the page. A backend implements it for each of its windows.
class Page {
  public:
    virtual ~Page() = default;
    virtual void run_command(CommandCall call, std::shared_ptr<Reply> reply) = 0;
    virtual void emit(const std::string& event, const std::string& json_payload) = 0;

    // The page asks for its window on the screen (its content is in place).
    virtual void show_from_page() = 0;
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual void minimize() = 0;
    virtual void start_dragging() = 0;
    virtual void set_size(double width, double height) = 0;  // logical pixels
    virtual void set_position(double x, double y) = 0;       // logical pixels
    virtual void set_always_on_top(bool on_top) = 0;
    // The window takes the pointer inside `region` only (logical pixels);
    // clicks elsewhere go through to what lies below. nullopt: everywhere.
    virtual void set_input_region(std::optional<std::vector<Rect>> region) = 0;
    virtual int scale() const = 0;                         // physical pixels per logical pixel
    virtual std::pair<int, int> logical_size() const = 0;  // the content area
};

// Reads one message a page posted and carries it out on `page`; every
// message is answered through `reply`, a malformed one by rejecting it.
void deliver(std::string_view text, Page& page, std::shared_ptr<Reply> reply);

// The document-start script of a view: the shell object for the window
// `label`, then the window's own initialization script.
std::string start_script(std::string_view label, std::string_view init_script);

// A script delivering `event` to the page's listeners. nullopt when
// `json_payload` is not JSON text, so nothing else can reach the page's code.
std::optional<std::string> dispatch_script(std::string_view event, std::string_view json_payload);

}  // namespace platform::bridge
