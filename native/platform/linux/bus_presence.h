// What the desktop's D-Bus services say about the user: idle time from
// GNOME's idle monitor or the freedesktop screen saver, the lock from logind
// or the screen saver, do-not-disturb from GNOME's settings or the
// notification server, and GNOME's session inhibited from idling (what
// players and presentations ask while full screen). Needs no main loop.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/presence_source.h"

namespace platform::bus {

// One question put to a service: a method without arguments, or a property.
// Remembers an owner of the service's name that could not answer it, so a
// missing method costs one call per owner and a hung one a short timeout now
// and then, instead of one on every read.
struct Question {
    const char* service;
    const char* path;
    const char* interface;
    const char* member;
    bool property = false;
    const char* type;  // of the answer, e.g. "t"

    std::string failed_owner;   // skipped while this unique name owns `service`...
    int reads_until_retry = 0;  // ...for this many reads after a timeout; 0 after an error
};

class BusPresence final : public PresenceSource {
  public:
    BusPresence();
    ~BusPresence() override;
    BusPresence(const BusPresence&) = delete;
    BusPresence& operator=(const BusPresence&) = delete;

    // All thread-safe. Each service gets at most 200 ms per read.

    // From org.gnome.Mutter.IdleMonitor, else org.freedesktop.ScreenSaver
    // (in seconds, as documented, but in milliseconds from KDE's, which
    // also owns org.kde.screensaver); nullopt when neither answers.
    std::optional<std::chrono::milliseconds> idle(std::chrono::minutes away_after) override;
    // Whether GNOME's session is inhibited from going idle; nullopt where
    // no GNOME session manager answers.
    std::optional<bool> fullscreen() override;
    // logind's LockedHint for this process's session, or the screen saver's
    // GetActive. Absent services mean unlocked.
    bool locked();
    // GNOME's show-banners off, or the notification server's Inhibited.
    bool do_not_disturb();

  private:
    GDBusConnection* session_bus();
    GDBusConnection* system_bus();
    GVariant* ask(GDBusConnection* bus, Question& question);
    bool ask_flag(GDBusConnection* bus, Question& question);
    bool banners_off();

    std::mutex mutex_;
    GDBusConnection* session_ = nullptr;
    bool session_failed_ = false;
    GDBusConnection* system_ = nullptr;
    GSettings* notification_settings_ = nullptr;
    bool settings_looked_up_ = false;

    Question mutter_idle_{"org.gnome.Mutter.IdleMonitor",
                          "/org/gnome/Mutter/IdleMonitor/Core",
                          "org.gnome.Mutter.IdleMonitor",
                          "GetIdletime",
                          false,
                          "t",
                          {},
                          0};
    Question screensaver_idle_{"org.freedesktop.ScreenSaver",
                               "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver",
                               "GetSessionIdleTime",
                               false,
                               "u",
                               {},
                               0};
    Question screensaver_active_{"org.freedesktop.ScreenSaver",
                                 "/org/freedesktop/ScreenSaver",
                                 "org.freedesktop.ScreenSaver",
                                 "GetActive",
                                 false,
                                 "b",
                                 {},
                                 0};
    Question session_locked_{"org.freedesktop.login1",
                             "/org/freedesktop/login1/session/auto",
                             "org.freedesktop.login1.Session",
                             "LockedHint",
                             true,
                             "b",
                             {},
                             0};
    Question session_inhibited_{"org.gnome.SessionManager",
                                "/org/gnome/SessionManager",
                                "org.gnome.SessionManager",
                                "InhibitedActions",
                                true,
                                "u",
                                {},
                                0};
    Question notifications_inhibited_{"org.freedesktop.Notifications",
                                      "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications",
                                      "Inhibited",
                                      true,
                                      "b",
                                      {},
                                      0};
};

}  // namespace platform::bus
