// The process-wide shared state: live settings, scheduler bookkeeping and the
// pause and quit flags.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/models.h"

// The scheduler's memory; nothing of it is persisted.
struct SchedState {
    std::string day_key;  // local day "%Y%m%d" of the last tick
    std::unordered_map<std::string, std::int64_t>
        next_due;                           // interval reminder id -> epoch seconds
    std::unordered_set<std::string> fired;  // "id|time|day_key" used today or on the day last left
    // Fixed-time reminders that came due while the user was away, in due
    // order, shown on their return the same day; the day they are for.
    std::vector<std::string> held_for_return;
    std::string held_day_key;
    std::unordered_map<std::string, std::int64_t> snoozed;  // reminder id -> epoch seconds
};

// Whether reminders are paused, and until when, as one word: every change
// replaces both at once, so no reader sees a pause with another's end time.
// Thread-safe.
class PauseState {
  public:
    struct Value {
        bool paused = false;
        std::int64_t until = 0;  // epoch seconds of the automatic resume; 0 for none

        bool operator==(const Value&) const = default;
    };

    Value load() const { return decode(word_.load()); }
    bool paused() const { return load().paused; }

    // Pauses until `until` (0: until resumed), replacing any pause.
    void pause(std::int64_t until) { word_.store(std::max<std::int64_t>(until, 0)); }
    void resume() { word_.store(kRunning); }

    // Ends the pause `seen` (read earlier by load()) unless it has changed
    // since: a pause set anew in between stays. True when this call ended it.
    bool end(const Value& seen) {
        std::int64_t expected = encode(seen);
        return expected != kRunning && word_.compare_exchange_strong(expected, kRunning);
    }

  private:
    static constexpr std::int64_t kRunning = -1;

    static Value decode(std::int64_t word) {
        return word == kRunning ? Value{} : Value{true, word};
    }
    static std::int64_t encode(const Value& value) { return value.paused ? value.until : kRunning; }

    std::atomic<std::int64_t> word_{kRunning};
};

// Each lock is taken only for a copy or a short update, and no code path
// holds both at once. The pause is set on the main thread and ended there or
// by the scheduler when its time is up.
class AppState {
  public:
    explicit AppState(models::Settings settings) : settings_(std::move(settings)) {}

    // Thread-safe.
    models::Settings settings() const {
        std::lock_guard lock(settings_mutex_);
        return settings_;
    }

    // Thread-safe.
    void replace_settings(models::Settings settings) {
        std::lock_guard lock(settings_mutex_);
        settings_ = std::move(settings);
    }

    // The settings' UI language. Thread-safe.
    std::string language() const {
        std::lock_guard lock(settings_mutex_);
        return settings_.language;
    }

    // Runs `fn` on the settings under the settings lock; keep it short.
    // Thread-safe.
    template <typename Fn>
    auto with_settings(Fn&& fn) const {
        std::lock_guard lock(settings_mutex_);
        return std::forward<Fn>(fn)(std::as_const(settings_));
    }

    // Runs `fn` on the scheduler state under the scheduler lock; keep it short.
    // Thread-safe.
    template <typename Fn>
    auto with_sched(Fn&& fn) {
        std::lock_guard lock(sched_mutex_);
        return std::forward<Fn>(fn)(sched_);
    }

    PauseState pause;
    std::atomic<bool> quitting{false};

  private:
    mutable std::mutex settings_mutex_;
    models::Settings settings_;
    std::mutex sched_mutex_;
    SchedState sched_;
};
