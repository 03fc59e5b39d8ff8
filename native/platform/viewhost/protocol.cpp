#include "platform/viewhost/protocol.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/viewhost/window_options.h"

namespace platform::viewhost::protocol {
namespace {

using nlohmann::json;

// A wire name and the value it stands for.
template <typename E>
using Named = std::pair<const char*, E>;

// Reads the members of one message; the first one missing or of the wrong
// kind is what the message is refused for.
class Members {
  public:
    explicit Members(const json& frame) : frame_(frame) {}

    long long id(const char* key) {
        const json& v = member(key);
        return check(v.is_number_integer(), key, "an integer") ? v.get<long long>() : 0;
    }
    std::string text(const char* key) {
        const json& v = member(key);
        return check(v.is_string(), key, "a string") ? v.get<std::string>() : std::string();
    }
    double number(const char* key) {
        const json& v = member(key);
        return check(v.is_number() && std::isfinite(v.get<double>()), key, "a number")
                   ? v.get<double>()
                   : 0.0;
    }
    // Any value; only absence is refused.
    json any(const char* key) {
        check(frame_.contains(key), key, "a value");
        return member(key);
    }
    std::size_t size(const char* key) {
        const json& v = member(key);
        return check(v.is_number_unsigned(), key, "a byte count") ? v.get<std::size_t>() : 0;
    }
    bool flag(const char* key) {
        const json& v = member(key);
        return check(v.is_boolean(), key, "a boolean") && v.get<bool>();
    }
    std::vector<long long> ids(const char* key) {
        const json& v = member(key);
        std::vector<long long> out;
        if (check(v.is_array(), key, "an array")) {
            for (const json& item : v) {
                if (check(item.is_number_integer(), key, "an array of integers")) {
                    out.push_back(item.get<long long>());
                }
            }
        }
        return out;
    }
    // A rectangle of whole numbers, or null for none.
    std::optional<Rect> rect(const char* key) {
        const json& v = member(key);
        if (v.is_null() && frame_.contains(key)) {
            return std::nullopt;
        }
        Rect rect;
        bool whole = v.is_object();
        for (const auto& [name, field] : {std::pair{"x", &rect.x},
                                          {"y", &rect.y},
                                          {"width", &rect.width},
                                          {"height", &rect.height}}) {
            const auto it = whole ? v.find(name) : v.end();
            whole = whole && it != v.end() && it->is_number_integer() &&
                    it->get<long long>() >= INT_MIN && it->get<long long>() <= INT_MAX;
            if (whole) {
                *field = static_cast<int>(it->get<long long>());
            }
        }
        check(whole, key, "null or a rectangle of whole numbers");
        return rect;
    }
    WindowOptions options(const char* key) {
        result::Result<WindowOptions> read = window_options_from_json(member(key));
        if (!read) {
            check(false, key, "complete window options: " + read.error());
            return WindowOptions{};
        }
        return *std::move(read);
    }
    // The value `names` pairs with the name under `key`.
    template <typename E, std::size_t N>
    E choice(const char* key, const Named<E> (&names)[N]) {
        const std::string name = text(key);
        for (const auto& [known, value] : names) {
            if (name == known) {
                return value;
            }
        }
        check(false, key, "a known name");
        return names[0].second;
    }

    bool check(bool ok, const char* key, std::string_view kind) {
        if (!ok && error_.empty()) {
            error_ = member_is_not(key, kind);
        }
        return ok;
    }
    const std::string& error() const { return error_; }

  private:
    const json& member(const char* key) const {
        static const json missing;
        const auto it = frame_.find(key);
        return it == frame_.end() ? missing : *it;
    }

    const json& frame_;
    std::string error_;
};

// The probes' wire names, each with the value it stands for.
constexpr Named<Probe::What> kProbeWhat[] = {
    {"list", Probe::What::list}, {"eval", Probe::What::eval}, {"navigate", Probe::What::navigate}};
constexpr Named<ProbeError> kProbeError[] = {{"none", ProbeError::none},
                                             {"no_window", ProbeError::no_window},
                                             {"script", ProbeError::script}};

// The name `names` pairs with `value`.
template <typename E, std::size_t N>
const char* name_of(const Named<E> (&names)[N], E value) {
    for (const auto& [name, known] : names) {
        if (known == value) {
            return name;
        }
    }
    return names[0].first;
}

template <typename Message, typename T>
result::Result<Message> checked(const Members& m, const std::string& type, T value) {
    if (!m.error().empty()) {
        return result::fail(type + " message: " + m.error());
    }
    return Message{std::move(value)};
}

// The members of each window operation, read and written by its type. The
// templates serve the operations without members; one with members that
// lacks its own overloads does not build.
template <typename T>
T read_members(Members&, std::type_identity<T>) {
    static_assert(std::is_empty_v<T>, "an operation with members reads them itself");
    return T{};
}
SetSize read_members(Members& m, std::type_identity<SetSize>) {
    const double width = m.number("width");
    return SetSize{width, m.number("height")};
}
SetPosition read_members(Members& m, std::type_identity<SetPosition>) {
    const double x = m.number("x");
    return SetPosition{x, m.number("y")};
}
SetMonitor read_members(Members& m, std::type_identity<SetMonitor>) {
    return SetMonitor{m.rect("frame")};
}
SetTitle read_members(Members& m, std::type_identity<SetTitle>) {
    return SetTitle{m.text("title")};
}
SetAlwaysOnTop read_members(Members& m, std::type_identity<SetAlwaysOnTop>) {
    return SetAlwaysOnTop{m.flag("on_top")};
}

template <typename T>
void write_members(const T&, json&) {
    static_assert(std::is_empty_v<T>, "an operation with members writes them itself");
}
void write_members(const SetSize& size, json& out) {
    out["width"] = size.width;
    out["height"] = size.height;
}
void write_members(const SetPosition& position, json& out) {
    out["x"] = position.x;
    out["y"] = position.y;
}
void write_members(const SetMonitor& monitor, json& out) {
    out["frame"] = nullptr;
    if (const auto& frame = monitor.frame) {
        out["frame"] = {
            {"x", frame->x}, {"y", frame->y}, {"width", frame->width}, {"height", frame->height}};
    }
}
void write_members(const SetTitle& title, json& out) {
    out["title"] = title.title;
}
void write_members(const SetAlwaysOnTop& on_top, json& out) {
    out["on_top"] = on_top.on_top;
}

// A window operation's wire name, tied to its type.
template <typename T>
struct Wire {
    const char* name;
};

// Every window operation by its wire name. Reading and writing look an
// operation up by its type, so the order is free; an Action left out here or
// named twice does not build.
constexpr std::tuple kActions{
    Wire<Show>{"show"},
    Wire<Hide>{"hide"},
    Wire<Close>{"close"},
    Wire<Focus>{"focus"},
    Wire<Unminimize>{"unminimize"},
    Wire<SetSize>{"set_size"},
    Wire<SetPosition>{"set_position"},
    Wire<SetMonitor>{"set_monitor"},
    Wire<SetTitle>{"set_title"},
    Wire<SetAlwaysOnTop>{"set_always_on_top"},
};
static_assert(std::tuple_size_v<decltype(kActions)> == std::variant_size_v<Action>);

json write_action(const Action& action) {
    return std::visit(
        [](const auto& operation) {
            using T = std::decay_t<decltype(operation)>;
            json out = {{"op", std::get<Wire<T>>(kActions).name}};
            write_members(operation, out);
            return out;
        },
        action);
}

Action read_action(Members& m) {
    const std::string name = m.text("op");
    std::optional<Action> action;
    const auto read_if_named = [&]<typename T>(const Wire<T>& wire) {
        if (!action && name == wire.name) {
            action = read_members(m, std::type_identity<T>{});
        }
    };
    std::apply([&](const auto&... wire) { (read_if_named(wire), ...); }, kActions);
    if (!action) {
        m.check(false, "op", "a known name");
        return Show{};
    }
    return *std::move(action);
}

struct WriteToHost {
    json operator()(const Create& c) const {
        return {{"type", "create"}, {"id", c.id}, {"options", to_json(c.options)}};
    }
    json operator()(const Op& o) const {
        json out = write_action(o.action);
        out["type"] = "op";
        out["id"] = o.id;
        return out;
    }
    json operator()(const Emit& e) const {
        return {{"type", "emit"}, {"event", e.event}, {"payload", e.payload}};
    }
    json operator()(const Reply& r) const {
        return {{"type", "reply"}, {"call", r.call}, {"ok", r.ok}, {"text", r.text}};
    }
    json operator()(const Probe& p) const {
        return {{"type", "probe"},
                {"call", p.call},
                {"what", name_of(kProbeWhat, p.what)},
                {"label", p.label},
                {"text", p.text}};
    }
};

struct WriteFromHost {
    json operator()(const Invoke& i) const {
        return {{"type", "invoke"},
                {"call", i.call},
                {"name", i.command.name},
                {"args", i.command.args},
                {"bytes", i.command.bytes}};
    }
    json operator()(const Created& c) const {
        return {{"type", "created"}, {"id", c.id}, {"parent_handle", c.parent_handle}};
    }
    json operator()(const OnScreen& o) const { return {{"type", "on_screen"}, {"id", o.id}}; }
    json operator()(const Windows& w) const {
        return {{"type", "windows"}, {"closed", w.closed}, {"in_use", w.in_use}};
    }
    json operator()(const Probed& p) const {
        return {{"type", "probed"},
                {"call", p.call},
                {"error", name_of(kProbeError, p.answer.error)},
                {"text", p.answer.text}};
    }
};

}  // namespace

json write(const ToHost& message) {
    return std::visit(WriteToHost{}, message);
}

json write(const FromHost& message) {
    return std::visit(WriteFromHost{}, message);
}

result::Result<ToHost> read_to_host(const json& frame) {
    Members m(frame);
    const std::string type = m.text("type");
    if (type == "create") {
        const long long id = m.id("id");
        return checked<ToHost>(m, type, Create{id, m.options("options")});
    }
    if (type == "op") {
        const long long id = m.id("id");
        return checked<ToHost>(m, type, Op{id, read_action(m)});
    }
    if (type == "emit") {
        std::string event = m.text("event");
        return checked<ToHost>(m, type, Emit{std::move(event), m.text("payload")});
    }
    if (type == "reply") {
        const long long call = m.id("call");
        const bool ok = m.flag("ok");
        return checked<ToHost>(m, type, Reply{call, ok, m.text("text")});
    }
    if (type == "probe") {
        Probe p;
        p.call = m.id("call");
        p.what = m.choice("what", kProbeWhat);
        p.label = m.text("label");
        p.text = m.text("text");
        return checked<ToHost>(m, type, std::move(p));
    }
    return result::fail("unknown message type \"" + type + "\"");
}

result::Result<FromHost> read_from_host(const json& frame) {
    Members m(frame);
    const std::string type = m.text("type");
    if (type == "invoke") {
        const long long call = m.id("call");
        std::string name = m.text("name");
        nlohmann::json args = m.any("args");
        return checked<FromHost>(m, type,
                                 Invoke{call, {std::move(name), std::move(args), m.size("bytes")}});
    }
    if (type == "created") {
        const long long id = m.id("id");
        return checked<FromHost>(m, type, Created{id, m.text("parent_handle")});
    }
    if (type == "on_screen") {
        const long long id = m.id("id");
        return checked<FromHost>(m, type, OnScreen{id});
    }
    if (type == "windows") {
        std::vector<long long> closed = m.ids("closed");
        return checked<FromHost>(m, type, Windows{std::move(closed), m.flag("in_use")});
    }
    if (type == "probed") {
        Probed p;
        p.call = m.id("call");
        p.answer.error = m.choice("error", kProbeError);
        p.answer.text = m.text("text");
        return checked<FromHost>(m, type, std::move(p));
    }
    return result::fail("unknown message type \"" + type + "\"");
}

void Refusals::report(const std::string& reason) {
    if (reported_.insert(reason).second) {
        std::fprintf(stderr, "a message from the %s refused: %s\n", from_.c_str(), reason.c_str());
    }
}

}  // namespace platform::viewhost::protocol
