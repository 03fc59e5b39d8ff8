// The reminder list's next times: asks the native scheduler when each enabled reminder shows
// next and writes that under the reminder, or one note while reminders are paused. Asked
// when the list renders, after each save and once a minute while the window is visible. A
// native side that cannot answer leaves the list without these lines, and is not polled.

import { invoke } from "../core/ipc.js";
import { dict, fmt, t } from "../i18n/index.js";
import { onSaved, settings } from "../state/settings.js";

const REFRESH_MS = 60_000;
const DAY_MS = 86_400_000;

/** The last usable answer: { paused, next: { id: unix seconds } }, or null. */
let schedule = null;
let asked = 0;
let clock = null;

/** Keeps the list's next times current: after each save and when the window shows again. */
export function watchSchedule() {
  onSaved(refreshSchedule);
  document.addEventListener("visibilitychange", refreshIfVisible);
}

/**
 * Shows the last known times at once (the list may just have been rebuilt), then asks for
 * new ones. Only the newest request's answer is used.
 */
export function refreshSchedule() {
  showSchedule();
  const seq = ++asked;
  const use = (answer) => {
    if (seq !== asked) return;
    schedule = readSchedule(answer);
    keepTicking(schedule !== null);
    showSchedule();
  };
  invoke("get_schedule").then(use, () => use(null));
}

/**
 * The next-time line for a toast at the given time: the time alone today, with "tomorrow",
 * a weekday name within the week, else a date.
 * @param {number} seconds unix seconds of the toast
 * @param {Date} [now]
 * @returns {string} e.g. "다음: 내일 09:00" / "Next: tomorrow 09:00"
 */
export function nextLabel(seconds, now = new Date()) {
  const at = new Date(seconds * 1000);
  const time = `${pad2(at.getHours())}:${pad2(at.getMinutes())}`;
  // Rounded: a day with a daylight-saving change is an hour shorter or longer.
  const days = Math.round((startOfDay(at) - startOfDay(now)) / DAY_MS);
  let day = "";
  if (days === 1) day = t("tomorrow");
  else if (days > 1 && days < 7) day = dict().weekdayNames[at.getDay()];
  else if (days !== 0) day = `${dict().months[at.getMonth()]} ${fmt("dayOfMonth", at.getDate())}`;
  return fmt("nextAt", day ? `${day} ${time}` : time);
}

const pad2 = (n) => String(n).padStart(2, "0");
const startOfDay = (d) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);

function readSchedule(answer) {
  if (!isObject(answer)) return null;
  return { paused: answer.paused === true, next: isObject(answer.next) ? answer.next : {} };
}

function keepTicking(on) {
  if (on && clock === null) clock = setInterval(refreshIfVisible, REFRESH_MS);
  if (!on && clock !== null) {
    clearInterval(clock);
    clock = null;
  }
}

function refreshIfVisible() {
  if (document.visibilityState === "visible") refreshSchedule();
}

function line(className, text) {
  const el = document.createElement("div");
  el.className = className;
  el.textContent = text;
  return el;
}

function showSchedule() {
  const list = document.querySelector(".page > .group");
  if (!list) return;
  for (const old of list.querySelectorAll(".rnext, .sched-paused")) old.remove();
  if (schedule === null) return;
  if (schedule.paused) {
    list.prepend(line("sched-paused", t("schedPaused")));
    return;
  }
  const now = new Date();
  for (const main of list.querySelectorAll(".rmain")) {
    const r = settings.reminders[Number(main.dataset.i)];
    if (!r || r.enabled === false || typeof r.id !== "string" || !Object.hasOwn(schedule.next, r.id)) continue;
    const at = schedule.next[r.id];
    if (typeof at === "number" && Number.isFinite(at)) {
      main.querySelector(".rtext").append(line("rnext", nextLabel(at, now)));
    }
  }
}
