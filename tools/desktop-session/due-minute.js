// A reminder due at a chosen moment: the scheduler checks on the multiples of
// 15 s of the wall clock, so a time zone whose local minute starts a chosen
// time from now makes a fixed-time reminder due at a known check. Shared by
// the end-to-end tests and the latency bench.

/** The scheduler checks on the multiples of this of the wall clock. */
export const CHECK_MS = 15_000;

const two = (n) => String(n).padStart(2, "0");

/**
 * A time zone whose local minute starts `leadMs` from now: its TZ, that
 * minute's start (epoch ms), its "HH:MM", and the scheduler's first check in
 * it (`dueCheck`), the one that finds a fixed time of that minute due.
 */
export function zoneWithMinuteAhead(leadMs) {
  const startS = Math.ceil((Date.now() + leadMs) / 1000);
  const offsetS = (60 - (startS % 60)) % 60;
  const minuteStart = startS * 1000;
  const local = new Date(minuteStart + offsetS * 1000);
  return {
    // POSIX TZ: the offset is west of UTC, so "-" puts local time ahead.
    tz: `XYZ-00:00:${two(offsetS)}`,
    minuteStart,
    dueCheck: Math.ceil(minuteStart / CHECK_MS) * CHECK_MS,
    hhmm: `${two(local.getUTCHours())}:${two(local.getUTCMinutes())}`,
  };
}

/** A reminder at the fixed time `hhmm`, every day, shown with `message`. */
export function fixedTime(id, hhmm, message, durationSeconds) {
  return {
    id,
    name: id,
    enabled: true,
    kind: "daily",
    times: [hhmm],
    weekdays: [],
    message,
    durationSeconds,
  };
}
