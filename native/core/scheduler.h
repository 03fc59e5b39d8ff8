// The reminder scheduler: one background thread that every 15 seconds decides
// which reminders are due and hands them to a toast sink.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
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

// When the scheduler thread checks, and what time it reads.
struct Timing {
    // Checks fall on the multiples of `period` of the wall clock (with 15 s:
    // at :00, :15, :30 and :45 of every minute), so a fixed time fires at
    // the start of its minute.
    std::chrono::milliseconds period{15'000};
    std::function<LocalTime()> clock = local_now;
};

// The first multiple of `period` since the epoch after `now`.
std::chrono::system_clock::time_point next_check(std::chrono::system_clock::time_point now,
                                                 std::chrono::milliseconds period);

// The scheduler thread. A check that throws is reported once on stderr (until
// a check succeeds again) and the next check runs.
class Loop {
public:
    Loop(AppState& state, ToastSink sink, Timing timing);
    // Stops the thread as stop() does.
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // Wakes the thread and waits for it to end; the sink is not called once
    // this returns. Not from the sink itself.
    void stop();

private:
    void run();

    AppState& state_;
    ToastSink sink_;
    Timing timing_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// Starts the scheduler thread, ticking at the current local time at each
// check. `state` must outlive the loop.
std::unique_ptr<Loop> start(AppState& state, ToastSink sink, Timing timing = {});

}  // namespace scheduler
