#include "core/scheduler.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/identity.h"

namespace scheduler {
namespace {

using Int = std::int64_t;
constexpr Int kIntMax = std::numeric_limits<Int>::max();
constexpr Int kIntMin = std::numeric_limits<Int>::min();

// Hours, minutes and intervals are not range-checked, so their arithmetic
// saturates instead of overflowing; the order of bounds is kept.
Int saturating_mul(Int a, Int b) {
    Int out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        return (a < 0) != (b < 0) ? kIntMin : kIntMax;
    return out;
}

Int saturating_add(Int a, Int b) {
    Int out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return a < 0 ? kIntMin : kIntMax;
    return out;
}

// Unicode White_Space characters, UTF-8 encoded.
constexpr std::string_view kWhiteSpace[] = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

std::string_view trim(std::string_view text) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (const std::string_view space : kWhiteSpace) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                changed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                changed = true;
            }
        }
    }
    return text;
}

std::optional<Int> parse_int(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-'))
            return std::nullopt;
    }
    Int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string day_key(const LocalTime& now) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d", now.year, now.month, now.day);
    return text;
}

// What one tick derives from its instant.
struct Clock {
    Int now_ts;
    Int hour;
    Int minute;
    Int now_min;
    Int weekday;
    std::string day_key;
};

void fixed_time_rule(AppState& state, const Clock& clock, const models::Reminder& reminder,
                     const ToastSink& sink) {
    const auto& days = reminder.weekdays;
    if (!days.empty() && std::find(days.begin(), days.end(), clock.weekday) == days.end())
        return;
    for (const std::string& time : reminder.times) {
        const auto hm = parse_hhmm(time);
        if (!hm || hm->first != clock.hour || hm->second != clock.minute)
            continue;
        std::string key = reminder.id + "|" + time + "|" + clock.day_key;
        const bool fresh =
            state.with_sched([&](SchedState& s) { return s.fired.insert(std::move(key)).second; });
        if (fresh)
            sink(reminder);
    }
}

bool in_window(const models::Reminder& reminder, Int now_min) {
    const auto from = parse_hhmm(reminder.start_time);
    const auto to = parse_hhmm(reminder.end_time);
    if (!from || !to)
        return true;
    const Int start = saturating_add(saturating_mul(from->first, 60), from->second);
    const Int end = saturating_add(saturating_mul(to->first, 60), to->second);
    if (start <= end)
        return start <= now_min && now_min <= end;
    return now_min >= start || now_min <= end;
}

void interval_rule(AppState& state, const Clock& clock, const models::Reminder& reminder,
                   const ToastSink& sink) {
    if (!in_window(reminder, clock.now_min)) {
        state.with_sched([&](SchedState& s) { s.next_due.erase(reminder.id); });
        return;
    }
    const Int interval = std::max<Int>(reminder.interval_minutes, 1);
    const Int next = saturating_add(clock.now_ts, saturating_mul(interval, 60));
    const auto due = state.with_sched([&](SchedState& s) -> std::optional<Int> {
        const auto it = s.next_due.find(reminder.id);
        if (it == s.next_due.end())
            return std::nullopt;
        return it->second;
    });
    // A due time more than one interval ahead can only come from a clock that
    // was set back since; waiting for it would silence the reminder for as
    // long as the clock went back. It starts a fresh interval instead.
    const bool stale = due && *due > next;
    if (due && clock.now_ts < *due && !stale)
        return;
    if (due && !stale)
        sink(reminder);
    state.with_sched([&](SchedState& s) { s.next_due.insert_or_assign(reminder.id, next); });
}

}  // namespace

LocalTime local_time_at(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    tzset();  // follow changes of TZ or of the system zone
    if (static_cast<std::int64_t>(t) != unix_seconds || localtime_r(&t, &tm) == nullptr) {
        throw std::out_of_range("time outside the local calendar");
    }
    return LocalTime{
        .unix_seconds = unix_seconds,
        .year = tm.tm_year + 1900,
        .month = tm.tm_mon + 1,
        .day = tm.tm_mday,
        .weekday = tm.tm_wday,
        .seconds_of_day = Int{tm.tm_hour} * 3600 + Int{tm.tm_min} * 60 + tm.tm_sec,
    };
}

LocalTime local_now() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return local_time_at(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::optional<std::pair<std::int64_t, std::int64_t>> parse_hhmm(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = text.substr(colon + 1);
    const auto hour = parse_int(trim(text.substr(0, colon)));
    const auto minute = parse_int(trim(rest.substr(0, rest.find(':'))));
    if (!hour || !minute)
        return std::nullopt;
    return std::pair{*hour, *minute};
}

void tick(AppState& state, const LocalTime& now, const ToastSink& sink) {
    if (state.paused.load(std::memory_order_relaxed))
        return;
    const auto reminders =
        state.with_settings([](const models::Settings& s) { return s.reminders; });

    const Int secs = now.seconds_of_day;
    const Clock clock{
        .now_ts = now.unix_seconds,
        .hour = secs / 3600,
        .minute = (secs / 60) % 60,
        .now_min = (secs / 3600) * 60 + (secs / 60) % 60,
        .weekday = now.weekday,
        .day_key = day_key(now),
    };

    state.with_sched([&](SchedState& s) {
        if (s.day_key != clock.day_key) {
            // The keys of the day being left stay: a clock set back across
            // midnight, or a change of zone, returns to that day, and its
            // times must not fire a second time.
            const std::string left = "|" + s.day_key;
            const std::string entered = "|" + clock.day_key;
            std::erase_if(s.fired, [&](const std::string& key) {
                return !key.ends_with(left) && !key.ends_with(entered);
            });
            s.day_key = clock.day_key;
        }
    });

    for (const models::Reminder& reminder : reminders) {
        if (!reminder.enabled)
            continue;
        if (reminder.kind == "daily") {
            fixed_time_rule(state, clock, reminder, sink);
        } else {
            interval_rule(state, clock, reminder, sink);
        }
    }
}

Loop::Loop(AppState& state, ToastSink sink, Timing timing)
    : state_(state), sink_(std::move(sink)), timing_(std::move(timing)), thread_([this] { run(); }) {}

Loop::~Loop() { stop(); }

void Loop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::chrono::system_clock::time_point next_check(std::chrono::system_clock::time_point now,
                                                 std::chrono::milliseconds period) {
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    return std::chrono::system_clock::time_point((since_epoch / period + 1) * period);
}

void Loop::run() {
    const auto period = std::max(timing_.period, std::chrono::milliseconds(1));
    bool failing = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto next = next_check(std::chrono::system_clock::now(), period);
        // An absolute wall-clock deadline: a clock set forward or a resume
        // from suspend wakes the thread at once instead of a period later.
        if (wake_.wait_until(lock, next, [this] { return stopping_; })) {
            return;
        }
        lock.unlock();
        try {
            tick(state_, timing_.clock(), sink_);
            failing = false;
        } catch (const std::exception& error) {
            if (!failing) {
                std::fprintf(stderr, "%s: a reminder check failed (%s); checks go on\n",
                             identity::kPackageName, error.what());
            }
            failing = true;
        }
        lock.lock();
    }
}

std::unique_ptr<Loop> start(AppState& state, ToastSink sink, Timing timing) {
    return std::make_unique<Loop>(state, std::move(sink), std::move(timing));
}

}  // namespace scheduler
