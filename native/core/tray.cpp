#include "core/tray.h"

#include "core/scheduler.h"
#include "core/tr.h"
#include "core/windows.h"

namespace tray {

std::unique_ptr<platform::Tray> build(AppHandle& app, const std::string& language) {
    platform::TrayOptions options;
    options.id = "main";
    options.tooltip = tr(language, "tooltip");
    for (const char* id : {"open", "pause", "test", "quit"}) {
        options.items.push_back({id, tr(language, id), {}});
    }
    // The tray outlives every handler call; the handlers find it through
    // this slot once it exists.
    auto slot = std::make_shared<platform::Tray*>(nullptr);
    options.on_menu = [&app, slot](const std::string& id) {
        if (*slot != nullptr) {
            on_menu(app, **slot, id);
        }
    };
    options.on_activate = [&app] { windows::show_settings_async(app); };
    std::unique_ptr<platform::Tray> tray = app.shell.create_tray(std::move(options));
    *slot = tray.get();
    return tray;
}

namespace {

void show_paused(AppHandle& app, platform::Tray& tray, bool paused) {
    std::string language = app.state.with_settings([](const auto& s) { return s.language; });
    tray.set_label("pause", tr(language, paused ? "resume" : "pause"));
}

}  // namespace

void pause(AppHandle& app, platform::Tray& tray, std::int64_t until) {
    scheduler::pause(app.state, until);
    show_paused(app, tray, true);
}

void resume(AppHandle& app, platform::Tray& tray) {
    scheduler::resume(app.state);
    show_paused(app, tray, false);
}

void on_menu(AppHandle& app, platform::Tray& tray, const std::string& id) {
    if (id == "open") {
        windows::show_settings_async(app);
    } else if (id == "pause") {
        if (app.state.paused.load()) {
            resume(app, tray);
        } else {
            pause(app, tray, 0);
        }
    } else if (id == "test") {
        auto first = app.state.with_settings([](const auto& s) {
            return s.reminders.empty() ? std::optional<models::Reminder>()
                                       : std::optional<models::Reminder>(s.reminders.front());
        });
        if (first) {
            notify::show_requested(app, *first);
        }
    } else if (id == "quit") {
        app.state.quitting.store(true);
        app.shell.request_exit(0);
    }
}

}  // namespace tray
