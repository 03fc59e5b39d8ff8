// The reminder scheduler: one background thread that every 15 seconds decides
// which reminders are due and hands them to a toast sink.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "core/models.h"
#include "core/state.h"

namespace scheduler {

// One instant as the scheduler sees it.
struct LocalTime {
    std::int64_t unix_seconds = 0;    // seconds since the epoch (UTC)
    int year = 0;                     // local calendar date
    int month = 0;                    // 1..12
    int day = 0;                      // 1..31
    int weekday = 0;                  // 0 = Sunday .. 6 = Saturday
    std::int64_t seconds_of_day = 0;  // local wall clock, 0..86399
};

// The instant `unix_seconds` in the local time zone (TZ, else the system
// zone). Throws std::out_of_range when the C library cannot represent it.
// Thread-safe.
LocalTime local_time_at(std::int64_t unix_seconds);
LocalTime local_now();  // Thread-safe.

// "H:M" as (hour, minute): split at ":" (text after a second ":" is ignored),
// each piece trimmed of white space and read as a decimal signed 64-bit
// integer with at most one leading sign. No range check. Thread-safe.
std::optional<std::pair<std::int64_t, std::int64_t>> parse_hhmm(std::string_view text);

// Receives each due reminder; it should return at once (queue the toast).
using ToastSink = std::function<void(const models::Reminder&)>;

// One pass at the instant `now`. The sink is called with no lock held.
// Thread-safe.
void tick(AppState& state, const LocalTime& now, const ToastSink& sink);

// Starts the detached scheduler thread: forever, sleep 15 seconds, then
// tick at the current local time. `state` must live until the process ends.
void start(AppState& state, ToastSink sink);

}  // namespace scheduler
