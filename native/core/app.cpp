#include "core/app.h"

#include <charconv>
#include <optional>
#include <string>
#include <tuple>

#include "core/app_windows.h"
#include "core/commands.h"
#include "core/notify.h"
#include "core/reminder_history.h"
#include "core/scheduler_loop.h"
#include "core/store.h"
#include "core/theme_images.h"
#include "core/tr.h"
#include "core/tray.h"

namespace app {

bool setup(platform::Shell& shell, Running& running, const SchedulerStart& start_scheduler,
           Starter starter, const HistoryOpen& open_history) {
    const std::filesystem::path config_home = shell.config_home();
    store::remove_leftovers(config_home);
    theme_images::remove_leftovers(shell.data_home());
    store::Loaded loaded = store::load(config_home, system_language());
    models::Settings settings = std::move(loaded.settings);
    commands::apply_autostart(shell, settings.autostart);
    if (!loaded.damaged_kept_at.empty()) {
        shell.message(tr(settings.language, "settingsDamaged", {loaded.damaged_kept_at.string()}));
    }

    running.state = std::make_unique<AppState>(std::move(settings));
    running.settings_writer = std::make_unique<store::Writer>();
    running.handle = std::make_unique<AppHandle>(
        AppHandle{shell, *running.state, *running.settings_writer, config_home, shell.data_home()});
    AppHandle& app = *running.handle;
    app.starter = starter;
    if (open_history) {
        running.history = open_history(app);
        app.history = running.history.get();
        reminder_history::note_missed_while_stopped(app);
    }
    AppState& state = *running.state;
    shell.set_exit_filter([&state] { return state.quitting.load(); });
    shell.set_command_handler(
        [&app](platform::CommandCall call, std::shared_ptr<platform::Reply> reply) {
            commands::dispatch(app, std::move(call), reply);
        });
    // After the display has settled on its new monitors.
    shell.set_monitors_changed(
        [&app] { app.shell.post([&app] { notify::monitors_changed(app); }); });

    running.tray = tray::build(app);
    if (!running.tray) {
        return false;
    }
    running.scheduler = start_scheduler(app);
    return true;
}

namespace {

// What a check's status changes: the tray's line and icon, the hold on toasts
// and whether the toast window is made ready.
using Effect = std::tuple<std::string, scheduler::Status::Kind, history::Reason, bool>;

Effect effect_of(const AppState& state, const scheduler::Status& status) {
    return {tray::status_text(state.language(), status), status.kind, status.hold,
            notify::toast_due_soon(status)};
}

}  // namespace

std::unique_ptr<scheduler::Loop> start_scheduler(AppHandle& app) {
    return scheduler::start(
        app.state,
        [&app](const models::Reminder& reminder) {
            notify::show_notification_async(app, reminder);
        },
        // A check that changes nothing the user sees leaves the main thread asleep.
        [&app, last = std::optional<Effect>()](const scheduler::Status& status) mutable {
            auto effect = effect_of(app.state, status);
            if (effect == last) {
                return;
            }
            last = std::move(effect);
            app.shell.post([&app, status] {
                notify::hold_toasts(app,
                                    status.holds_toasts() ? status.hold : history::Reason::none);
                tray::show_check(app, status);
                if (notify::toast_due_soon(status)) {
                    notify::warm_up(app);
                }
            });
        },
        {.presence =
             [&app] {
                 const auto minutes = app.state.with_settings(
                     [](const models::Settings& s) { return s.idle_minutes_at_least(); });
                 return app.shell.presence(std::chrono::minutes(minutes));
             }},
        [&app](history::Event event) {
            if (app.history != nullptr) {
                app.history->record(std::move(event));
            }
        });
}

void act(Running& running, std::string_view message) {
    if (!running.handle) {
        return;
    }
    AppHandle& app = *running.handle;
    if (message == "activate") {
        app_windows::show_settings_async(app);
    } else if (message == "test") {
        tray::on_menu(app, "test-0");
    } else if (message == "quit") {
        tray::on_menu(app, "quit");
    } else if (message == "pause") {
        tray::pause(app, 0);
    } else if (message.starts_with("pause ")) {
        std::int64_t minutes = 0;
        const std::string_view number = message.substr(6);
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), minutes);
        if (error == std::errc() && end == number.data() + number.size() && minutes > 0) {
            tray::pause(app, scheduler::local_now().unix_seconds + minutes * 60);
        }
    } else if (message == "resume") {
        tray::resume(app);
    }
}

void teardown(Running& running) {
    if (running.scheduler) {
        running.scheduler->stop();
    }
    if (running.settings_writer) {
        running.settings_writer->flush();
    }
    // Writes what is queued before the shell goes.
    if (running.handle) {
        running.handle->history = nullptr;
    }
    running.history.reset();
}

}  // namespace app
