#include "core/commands.h"

#include <functional>
#include <optional>
#include <string_view>

#include "core/app_windows.h"
#include "core/command_line.h"
#include "core/file_pickers.h"
#include "core/notify.h"
#include "core/path_json.h"
#include "core/reminder_history.h"
#include "core/scheduler.h"
#include "core/store.h"
#include "core/theme_files.h"
#include "core/theme_images.h"
#include "core/toast_monitors.h"
#include "core/tr.h"
#include "core/tray.h"
#include "json_reader/json_reader.h"

namespace commands {

namespace {

// The argument object of one call. Each accessor returns nullopt after
// recording the first problem; a handler reads all its arguments before it
// acts, and the call is rejected when any was bad.
class Args : public json_reader::FirstError {
  public:
    // `args` was read by the strict reader where the call arrived, which
    // refused repeated keys: the document has none to remember.
    Args(std::string_view command, models::Json args) : command_(command) {
        // Commands without arguments may be called with no object at all.
        if (args.is_null()) {
            doc_.value = models::Json::object();
        } else if (!args.is_object()) {
            fail("command " + command_ + ": arguments must be a JSON object");
        } else {
            doc_.value = std::move(args);
        }
    }

    std::optional<models::Settings> settings(const std::string& name) {
        return record<models::Settings>(name, models::settings_from_json);
    }

    std::optional<models::Reminder> reminder(const std::string& name) {
        return record<models::Reminder>(name, models::reminder_from_json);
    }

    std::optional<bool> boolean(const std::string& name) {
        const models::Json* v = find(name);
        if (v == nullptr) {
            return std::nullopt;
        }
        if (!v->is_boolean()) {
            fail_argument(name, "expected a boolean");
            return std::nullopt;
        }
        return v->get<bool>();
    }

    std::optional<std::string> string(const std::string& name) {
        const models::Json* v = find(name);
        if (v == nullptr) {
            return std::nullopt;
        }
        if (!v->is_string()) {
            fail_argument(name, "expected a string");
            return std::nullopt;
        }
        return v->get<std::string>();
    }

    // Any JSON value, null included; only absence is an error.
    std::optional<models::Json> any(const std::string& name) {
        const models::Json* v = find(name);
        return v == nullptr ? std::nullopt : std::optional<models::Json>(*v);
    }

  private:
    const models::Json* find(const std::string& name) {
        if (!ok()) {
            return nullptr;
        }
        auto it = doc_.value.find(name);
        if (it == doc_.value.end()) {
            fail_argument(name, "missing");
            return nullptr;
        }
        return &*it;
    }

    template <typename T, typename Read>
    std::optional<T> record(const std::string& name, Read read) {
        if (find(name) == nullptr) {
            return std::nullopt;
        }
        models::Result<T> parsed = read(doc_, "/" + name);
        if (!parsed) {
            fail_argument(name, parsed.error());
            return std::nullopt;
        }
        return *std::move(parsed);
    }

    void fail_argument(const std::string& name, const std::string& what) {
        fail("command " + command_ + ": invalid argument " + name + ": " + what);
    }

    std::string command_;
    json_reader::Document doc_;
};

using ReplyPtr = std::shared_ptr<platform::Reply>;
using Handler = std::function<void(AppHandle&, Args&, const ReplyPtr&)>;

void get_settings(AppHandle& app, Args&, const ReplyPtr& reply) {
    reply->resolve(models::settings_to_compact(app.state.settings()));
}

void save_settings(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<models::Settings> settings = args.settings("settings");
    if (!settings) {
        return reply->reject(args.error());
    }
    const models::Settings before = app.state.settings();
    app.state.replace_settings(*settings);
    apply_autostart(app.shell, settings->autostart);
    scheduler::settings_changed(app.state, before, *settings);
    // The tray and the window title follow the language at once.
    tray::refresh(app);
    if (platform::Window* window = app.shell.find_window("settings")) {
        window->set_title(tr(settings->language, "winTitle"));
    }
    // The running app follows the change the page already shows even when
    // the file cannot take it; the page tells the user why.
    app.settings_writer.save(app.config_home, std::move(*settings),
                             [reply, language = settings->language](std::error_code unsaved) {
                                 if (unsaved) {
                                     return reply->reject(error_reason(language, unsaved));
                                 }
                                 reply->resolve("null");
                             });
}

void set_paused(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<bool> paused = args.boolean("paused");
    if (!paused) {
        return reply->reject(args.error());
    }
    if (*paused) {
        tray::pause(app, 0);
    } else if (app.state.pause.paused()) {
        tray::resume(app);
    }
    reply->resolve("null");
}

void get_paused(AppHandle& app, Args&, const ReplyPtr& reply) {
    reply->resolve(app.state.pause.paused() ? "true" : "false");
}

// Whether a tray host shows the icon; null until the tray has said.
void get_tray_shown(AppHandle& app, Args&, const ReplyPtr& reply) {
    if (!app.tray_shown) {
        return reply->resolve("null");
    }
    reply->resolve(*app.tray_shown ? "true" : "false");
}

void open_settings(AppHandle& app, Args&, const ReplyPtr& reply) {
    app_windows::show_settings_async(app);
    reply->resolve("null");
}

void preview_reminder(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<models::Reminder> reminder = args.reminder("reminder");
    if (!reminder) {
        return reply->reject(args.error());
    }
    // A preview is of the editor's copy, not a stored reminder: no id, so
    // the toast offers no snooze.
    reminder->id.clear();
    notify::show_requested_async(app, *reminder);
    reply->resolve("null");
}

// How the page's toast ended: "done" (clicked), "unattended" (its time ran
// out) or "snoozed".
void toast_done(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<std::string> how = args.string("how");
    if (!how) {
        return reply->reject(args.error());
    }
    const std::optional<history::Kind> kind = history::kind_named(*how);
    if (kind != history::Kind::done && kind != history::Kind::unattended &&
        kind != history::Kind::snoozed) {
        return reply->reject("command toast_done: invalid argument how: " + *how);
    }
    notify::toast_left(app, *kind);
    reply->resolve("null");
}

void toast_hover(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<bool> hovered = args.boolean("hovered");
    if (!hovered) {
        return reply->reject(args.error());
    }
    notify::toast_hovered(app, *hovered);
    reply->resolve("null");
}

constexpr std::int64_t kSnoozeSeconds = 10 * 60;

void snooze_reminder(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<std::string> id = args.string("id");
    if (!id) {
        return reply->reject(args.error());
    }
    scheduler::snooze(app.state, *id, scheduler::local_now().unix_seconds + kSnoozeSeconds);
    tray::show_now(app);
    reply->resolve("null");
}

// The toast on show, for a toast page that started without one; null for none.
void get_toast(AppHandle& app, Args&, const ReplyPtr& reply) {
    const models::Reminder* showing = app.toasts.showing();
    reply->resolve(showing ? notify::toast_payload(*showing) : "null");
}

// The work area, in logical pixels, of the monitor the toast window `label`
// shows on; null when it shows on none in particular.
void toast_area(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<std::string> label = args.string("label");
    if (!label) {
        return reply->reject(args.error());
    }
    const std::optional<platform::Monitor> screen = notify::toast_screen(app, *label);
    if (!screen) {
        return reply->resolve("null");
    }
    const toast_monitors::Area work = toast_monitors::logical(screen->work, screen->scale);
    reply->resolve(
        nlohmann::json{{"x", work.x}, {"y", work.y}, {"w", work.width}, {"h", work.height}}.dump());
}

void get_schedule(AppHandle& app, Args&, const ReplyPtr& reply) {
    const models::Settings settings = app.state.settings();
    const scheduler::LocalTime now = scheduler::local_now();
    nlohmann::ordered_json next = nlohmann::ordered_json::object();
    for (const auto& [id, at] : app.state.with_sched(
             [&](SchedState& s) { return scheduler::next_times(settings, s, now); })) {
        next[id] = at;
    }
    const nlohmann::ordered_json schedule{{"paused", app.state.pause.paused()},
                                          {"next", std::move(next)}};
    reply->resolve(schedule.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void open_pos_editor(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<models::Reminder> reminder = args.reminder("reminder");
    std::optional<models::Json> area = args.any("area");
    if (!reminder || !area) {
        return reply->reject(args.error());
    }
    app_windows::open_pos_editor_async(app, *reminder, *area);
    reply->resolve("null");
}

void pos_editor_moved(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<models::Json> area = args.any("area");
    if (!area) {
        return reply->reject(args.error());
    }
    app.shell.post([&app, area = *area] { app_windows::pos_editor_moved(app, area); });
    reply->resolve("null");
}

void save_theme_image(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<std::string> data_url = args.string("dataUrl");
    if (!data_url) {
        return reply->reject(args.error());
    }
    auto path = theme_images::save(app.data_home, *data_url);
    reply->resolve(path ? path_json::to_json(*path) : "null");
}

void pick_file(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<std::string> kind = args.string("kind");
    if (!kind) {
        return reply->reject(args.error());
    }
    file_pickers::pick(app, *kind, reply);
}

void export_theme(AppHandle& app, Args& args, const ReplyPtr& reply) {
    std::optional<std::string> content = args.string("content");
    if (!content) {
        return reply->reject(args.error());
    }
    theme_files::export_theme(app, *content, reply);
}

void import_theme(AppHandle& app, Args&, const ReplyPtr& reply) {
    theme_files::import_theme(app, reply);
}

void get_history_week(AppHandle& app, Args&, const ReplyPtr& reply) {
    reminder_history::week(app, reply);
}

void clear_history(AppHandle& app, Args&, const ReplyPtr& reply) {
    reminder_history::clear(app, reply);
}

void export_history(AppHandle& app, Args&, const ReplyPtr& reply) {
    reminder_history::export_csv(app, reply);
}

constexpr std::size_t kMiB = 1024 * 1024;

// Calls are bounded per command by the length of the page's message: a
// settings document is a few KiB, a theme with its picture embedded a few
// MiB, and the other arguments are a word or a small record.
struct Command {
    std::string_view name;
    Handler run;
    std::string_view arguments;  // as named when the arguments are too large
    std::size_t max_argument_bytes;
};

const Command kCommands[] = {
    {"get_settings", get_settings, "", 1 * kMiB},
    {"save_settings", save_settings, "settings", 4 * kMiB},
    {"set_paused", set_paused, "paused", 1 * kMiB},
    {"get_paused", get_paused, "", 1 * kMiB},
    {"get_tray_shown", get_tray_shown, "", 1 * kMiB},
    {"open_settings", open_settings, "", 1 * kMiB},
    {"preview_reminder", preview_reminder, "reminder", 1 * kMiB},
    {"toast_done", toast_done, "how", 1 * kMiB},
    {"toast_hover", toast_hover, "hovered", 1 * kMiB},
    {"snooze_reminder", snooze_reminder, "id", 1 * kMiB},
    {"get_schedule", get_schedule, "", 1 * kMiB},
    {"get_toast", get_toast, "", 1 * kMiB},
    {"toast_area", toast_area, "label", 1 * kMiB},
    {"open_pos_editor", open_pos_editor, "reminder or area", 1 * kMiB},
    {"pos_editor_moved", pos_editor_moved, "area", 1 * kMiB},
    {"save_theme_image", save_theme_image, "dataUrl", 16 * kMiB},
    {"pick_file", pick_file, "kind", 1 * kMiB},
    {"export_theme", export_theme, "content", 16 * kMiB},
    {"import_theme", import_theme, "", 1 * kMiB},
    {"get_history_week", get_history_week, "", 1 * kMiB},
    {"clear_history", clear_history, "", 1 * kMiB},
    {"export_history", export_history, "", 1 * kMiB},
};

std::string too_large(const Command& command, std::size_t size) {
    const std::string what =
        command.arguments.empty()
            ? "arguments too large"
            : "invalid argument " + std::string(command.arguments) + ": too large";
    return "command " + std::string(command.name) + ": " + what + " (" + std::to_string(size) +
           " bytes, at most " + std::to_string(command.max_argument_bytes) + ")";
}

}  // namespace

void dispatch(AppHandle& app, platform::CommandCall call,
              const std::shared_ptr<platform::Reply>& reply) {
    for (const Command& command : kCommands) {
        if (command.name == call.name) {
            if (call.bytes > command.max_argument_bytes) {
                return reply->reject(too_large(command, call.bytes));
            }
            Args args(call.name, std::move(call.args));
            if (!args.ok()) {
                return reply->reject(args.error());
            }
            return command.run(app, args, reply);
        }
    }
    reply->reject("unknown command: " + call.name);
}

std::vector<std::string_view> names() {
    std::vector<std::string_view> out;
    for (const Command& command : kCommands) {
        out.push_back(command.name);
    }
    return out;
}

void apply_autostart(platform::Shell& shell, bool enabled) {
    // The entry says it is the login session's start, which opens no window.
    shell.set_login_item(enabled, {std::string(command_line::kAtLogin)});
}

}  // namespace commands
