#include "core/tray.h"

#include <cstdio>
#include <vector>

#include "core/app_windows.h"
#include "core/notify.h"
#include "core/tr.h"
#include "core/tray_host.h"

namespace tray {

namespace {

struct PauseChoice {
    const char* id;
    const char* label;
};

constexpr PauseChoice kPauseChoices[] = {
    {"pause-30", "pauseFor30"},
    {"pause-60", "pauseFor60"},
    {"pause-tomorrow", "pauseTomorrow"},
    {"pause-resumed", "pauseResumed"},
};

constexpr std::string_view kTestPrefix = "test-";

std::string test_id(std::size_t index) {
    return std::string(kTestPrefix) + std::to_string(index);
}

std::string reminder_label(const models::Reminder& reminder) {
    return reminder.emoji.empty() ? reminder.name : reminder.emoji + " " + reminder.name;
}

std::vector<platform::TrayItem> menu(const std::string& language) {
    platform::TrayItem pause{"pause", tr(language, "pause"), {}};
    for (const PauseChoice& choice : kPauseChoices) {
        pause.children.push_back({choice.id, tr(language, choice.label), {}});
    }
    platform::TrayItem test{"test", tr(language, "test"), {}};
    for (std::size_t i = 0; i < kTestItems; ++i) {
        test.children.push_back({test_id(i), "", {}});
    }
    // The rest of a long list is in the settings window.
    test.children.push_back({"all-reminders", tr(language, "allReminders"), {}});
    return {{"open", tr(language, "open"), {}},
            std::move(pause),
            {"resume", tr(language, "resume"), {}},
            std::move(test),
            {"quit", tr(language, "quit"), {}}};
}

std::string clock_text(std::int64_t at) {
    const std::int64_t secs = scheduler::local_time_at(at).seconds_of_day;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(secs / 3600),
                  static_cast<int>(secs / 60 % 60));
    return text;
}

// The local time of `at` as seen at `now`: "15:30", or tomorrow's.
std::string when_text(const std::string& language, std::int64_t now, std::int64_t at) {
    const scheduler::LocalTime today = scheduler::local_time_at(now);
    const scheduler::LocalTime then = scheduler::local_time_at(at);
    const bool same_day =
        today.year == then.year && today.month == then.month && today.day == then.day;
    return same_day ? clock_text(at) : tr(language, "tomorrowAt", {clock_text(at)});
}

// Today's or the next day's local midnight after `now`.
std::int64_t next_midnight(std::int64_t now) {
    const scheduler::LocalTime local = scheduler::local_time_at(now);
    return now - local.seconds_of_day + 24 * 3600;
}

// Lists the reminders under Test; slots beyond them are hidden.
void list_reminders(AppHandle& app, platform::Tray& tray) {
    const auto reminders =
        app.state.with_settings([](const models::Settings& s) { return s.reminders; });
    for (std::size_t i = 0; i < kTestItems; ++i) {
        const bool used = i < reminders.size();
        if (used) {
            tray.set_label(test_id(i), reminder_label(reminders[i]));
        }
        tray.set_visible(test_id(i), used);
    }
    tray.set_visible("all-reminders", reminders.size() > kTestItems);
    tray.set_visible("test", !reminders.empty());
}

void test_reminder(AppHandle& app, std::size_t index) {
    auto chosen = app.state.with_settings([index](const models::Settings& s) {
        return index < s.reminders.size() ? std::optional<models::Reminder>(s.reminders[index])
                                          : std::nullopt;
    });
    if (chosen) {
        notify::show_requested_async(app, *chosen);
    }
}

}  // namespace

std::unique_ptr<platform::Tray> build(AppHandle& app) {
    const std::string language = app.state.language();
    platform::TrayOptions options;
    options.id = "main";
    options.tooltip = tr(language, "tooltip");
    options.items = menu(language);
    options.on_menu = [&app](const std::string& id) { on_menu(app, id); };
    options.on_activate = [&app] { app_windows::show_settings_async(app); };
    // Test is likely next.
    options.on_menu_opening = [&app] { notify::warm_up(app); };
    options.on_shown = [&app](bool shown) { tray_host::shown(app, shown); };
    std::unique_ptr<platform::Tray> tray = app.shell.create_tray(std::move(options));
    app.tray = tray.get();
    if (tray) {
        refresh(app);
    }
    return tray;
}

std::string status_text(const std::string& language, const scheduler::Status& status) {
    using Kind = scheduler::Status::Kind;
    switch (status.kind) {
        case Kind::paused:
            return status.paused_until == 0
                       ? tr(language, "paused")
                       : tr(language, "pausedUntil",
                            {when_text(language, status.now, status.paused_until)});
        case Kind::away:
            return tr(language, "away");
        case Kind::busy:
            return tr(language, "busy");
        case Kind::in_call:
            return tr(language, "inCall");
        case Kind::running:
            break;
    }
    if (!status.next) {
        return tr(language, "nothingNext");
    }
    std::string names;
    for (const std::string& name : status.next->names) {
        names += (names.empty() ? "" : ", ") + name;
    }
    // A clock time rather than a countdown: the line then changes only when
    // the next toast does, and a minute passing wakes nothing.
    return tr(language, "nextAt", {names, when_text(language, status.now, status.next->at)});
}

namespace {

void show_status(AppHandle& app, const scheduler::Status& status) {
    if (app.tray == nullptr) {
        return;
    }
    const bool paused = status.kind == scheduler::Status::Kind::paused;
    // A settings window whose opening was told of but that closed before it
    // came on the screen (its view host ended) leaves the note here.
    const bool opening = app.settings_opening_told && app.shell.find_window("settings") != nullptr;
    const std::string language = app.state.language();
    app.tray->set_tooltip(opening ? tr(language, "openingSettings")
                                  : status_text(language, status));
    app.tray->set_paused(paused);
    app.tray->set_visible("pause", !paused);
    app.tray->set_visible("resume", paused);
}

}  // namespace

void show_check(AppHandle& app, const scheduler::Status& status) {
    app.last_check_kind = status.kind;
    show_status(app, status);
}

void show_now(AppHandle& app) {
    scheduler::Status status = scheduler::status_at(app.state, scheduler::local_now());
    using Kind = scheduler::Status::Kind;
    const Kind held = app.last_check_kind;
    if (status.kind == Kind::running &&
        (held == Kind::away || held == Kind::busy || held == Kind::in_call)) {
        status.kind = app.last_check_kind;
    }
    show_status(app, status);
}

void refresh(AppHandle& app) {
    if (app.tray == nullptr) {
        return;
    }
    platform::Tray& tray = *app.tray;
    const std::string language = app.state.language();
    for (const platform::TrayItem& item : menu(language)) {
        tray.set_label(item.id, item.label);
        for (const platform::TrayItem& child : item.children) {
            if (!child.id.starts_with(kTestPrefix)) {
                tray.set_label(child.id, child.label);
            }
        }
    }
    tray.set_title(tr(language, "tooltip"));
    list_reminders(app, tray);
    show_now(app);
}

void pause(AppHandle& app, std::int64_t until) {
    scheduler::pause(app.state, until);
    show_now(app);
}

void resume(AppHandle& app) {
    scheduler::resume(app.state);
    show_now(app);
}

void on_menu(AppHandle& app, const std::string& id) {
    const std::int64_t now = scheduler::local_now().unix_seconds;
    if (id == "open" || id == "all-reminders") {
        app_windows::show_settings_async(app);
    } else if (id == "pause-30") {
        pause(app, now + 30 * 60);
    } else if (id == "pause-60") {
        pause(app, now + 60 * 60);
    } else if (id == "pause-tomorrow") {
        pause(app, next_midnight(now));
    } else if (id == "pause-resumed") {
        pause(app, 0);
    } else if (id == "resume") {
        resume(app);
    } else if (id.starts_with(kTestPrefix)) {
        const std::string index = id.substr(kTestPrefix.size());
        if (!index.empty() && index.size() <= 2 &&
            index.find_first_not_of("0123456789") == std::string::npos) {
            test_reminder(app, std::stoul(index));
        }
    } else if (id == "quit") {
        app.state.quitting.store(true);
        app.shell.request_exit(0);
    }
}

}  // namespace tray
