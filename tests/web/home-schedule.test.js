// The reminder list's next times (web/views/home-schedule.js): the wording of a time, the
// lines under the reminders or the paused note, and when the scheduler is asked.

import { beforeEach, mock, test } from "node:test";
import assert from "node:assert/strict";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";

await installDom({ url: "app://localhost/index.html?view=settings" });
// Wednesday 14 May 2025, 10:00 local time.
const NOW = new Date(2025, 4, 14, 10, 0);
const at = (day, hour, minute = 0, month = 4, year = 2025) => new Date(year, month, day, hour, minute).getTime() / 1000;

let answer = () => ({ paused: false, next: {} });
const fake = installFakeShell({
  commands: {
    get_settings: () => structuredClone(SAMPLE),
    save_settings: () => null,
    get_schedule: () => answer(),
  },
});
mock.timers.enable({ apis: ["setInterval", "Date"], now: NOW });
const H = await import("../../web/views/home.js");
const S = await import("../../web/state/settings.js");
const { nextLabel } = await import("../../web/views/home-schedule.js");
const { setLang } = await import("../../web/i18n/index.js");

const reminder = (id, fields = {}) => ({
  id,
  name: id,
  emoji: "💧",
  enabled: true,
  kind: "interval",
  intervalMinutes: 50,
  startTime: "09:00",
  endTime: "18:00",
  style: "image",
  ...fields,
});
const SAMPLE = {
  language: "ko",
  theme: "white",
  reminders: [reminder("a"), reminder("b"), reminder("off", { enabled: false }), reminder("never")],
};

const flush = () => new Promise(setImmediate);
const asked = () => fake.calls("get_schedule").length;
// The next-time line of each row, in list order ("" for none), and the paused note.
const lines = () =>
  [...document.querySelectorAll(".rrow")].map((row) => row.querySelector(".rnext")?.textContent ?? "");
const pausedNote = () => [...document.querySelectorAll(".sched-paused")].map((n) => n.textContent);
const setVisibility = (state) =>
  Object.defineProperty(document, "visibilityState", { value: state, configurable: true });

await H.initSettings();

beforeEach(async () => {
  setLang("ko");
  setVisibility("visible");
  answer = () => ({ paused: false, next: {} });
  await flush();
  fake.clear();
});

test("a next time reads as the time today, tomorrow, a weekday within the week, else a date", () => {
  const cases = [
    // [lang, toast time, line]
    ["ko", at(14, 14, 30), "다음: 14:30"],
    ["en", at(14, 14, 30), "Next: 14:30"],
    ["ko", at(14, 23, 59), "다음: 23:59"],
    ["ko", at(15, 0, 0), "다음: 내일 00:00"],
    ["en", at(15, 9, 5), "Next: tomorrow 09:05"],
    ["ko", at(16, 9), "다음: 금요일 09:00"],
    ["en", at(16, 9), "Next: Fri 09:00"],
    ["ko", at(20, 21), "다음: 화요일 21:00"],
    ["ko", at(21, 9), "다음: 5월 21일 09:00"],
    ["en", at(21, 9), "Next: May 21 09:00"],
    ["en", at(2, 8, 0, 0, 2026), "Next: Jan 2 08:00"],
    ["ko", at(13, 9), "다음: 5월 13일 09:00"],
  ];
  for (const [lang, seconds, want] of cases) {
    setLang(lang);
    assert.equal(nextLabel(seconds, NOW), want, want);
  }
});

test("each enabled reminder with a time gets its line; a paused schedule shows one note instead", async () => {
  const next = { a: at(14, 14, 30), b: at(15, 9), off: at(14, 11), never: undefined };
  const cases = [
    // [answer, lines per row, paused notes]
    [{ paused: false, next }, ["다음: 14:30", "다음: 내일 09:00", "", ""], []],
    [{ paused: true, next }, ["", "", "", ""], ["알림 일시 정지 중"]],
    [{ paused: false, next: { a: "soon", b: null, never: Infinity } }, ["", "", "", ""], []],
    [{ paused: false }, ["", "", "", ""], []],
    [null, ["", "", "", ""], []],
    ["busy", ["", "", "", ""], []],
  ];
  for (const [given, want, notes] of cases) {
    // Start from a list that shows times, so that a bad answer has something to clear.
    answer = () => ({ paused: false, next: { a: at(14, 12), b: at(14, 12), never: at(14, 12) } });
    H.renderSettings();
    await flush();
    assert.deepEqual(lines(), ["다음: 12:00", "다음: 12:00", "", "다음: 12:00"]);
    answer = () => given;
    H.renderSettings();
    await flush();
    assert.deepEqual([lines(), pausedNote()], [want, notes], JSON.stringify(given));
  }
});

test("a failing request clears the times", async () => {
  answer = () => ({ paused: true, next: {} });
  H.renderSettings();
  await flush();
  assert.deepEqual(pausedNote(), ["알림 일시 정지 중"]);
  answer = () => Promise.reject("unknown command");
  H.renderSettings();
  await flush();
  assert.deepEqual([lines(), pausedNote()], [["", "", "", ""], []]);
});

test("a rebuilt list shows the last times at once and only the newest answer counts", async () => {
  const pending = [];
  answer = () => new Promise((resolve) => pending.push(resolve));
  H.renderSettings();
  H.renderSettings();
  await flush();
  pending[1]({ paused: false, next: { a: at(14, 15) } });
  await flush();
  pending[0]({ paused: false, next: { a: at(14, 11) } });
  await flush();
  assert.deepEqual(lines(), ["다음: 15:00", "", "", ""]);
  setLang("en");
  H.renderSettings();
  assert.deepEqual(lines(), ["Next: 15:00", "", "", ""], "before the new answer");
});

test("the scheduler is asked on render, after a save, each minute while visible and on showing again", async () => {
  answer = () => ({ paused: false, next: { a: at(14, 12) } });
  H.renderSettings();
  await flush();
  assert.equal(asked(), 1, "render");

  S.persist();
  await flush();
  await flush();
  assert.equal(asked(), 2, "after the save");

  mock.timers.tick(60_000);
  await flush();
  assert.equal(asked(), 3, "a minute later");

  setVisibility("hidden");
  mock.timers.tick(180_000);
  document.dispatchEvent(new window.Event("visibilitychange"));
  await flush();
  assert.equal(asked(), 3, "not while hidden");

  setVisibility("visible");
  document.dispatchEvent(new window.Event("visibilitychange"));
  await flush();
  assert.equal(asked(), 4, "on showing again");
});

test("a native side that cannot answer is not asked each minute", async () => {
  answer = () => Promise.reject("unknown command");
  H.renderSettings();
  await flush();
  mock.timers.tick(300_000);
  await flush();
  assert.equal(asked(), 1);
  answer = () => ({ paused: false, next: {} });
  H.renderSettings();
  await flush();
  mock.timers.tick(60_000);
  await flush();
  assert.equal(asked(), 3, "asked again once it answers");
});

test("the time shown follows the clock: tomorrow's time becomes today's after midnight", async () => {
  answer = () => ({ paused: false, next: { a: at(15, 9) } });
  H.renderSettings();
  await flush();
  assert.equal(lines()[0], "다음: 내일 09:00");
  mock.timers.setTime(new Date(2025, 4, 15, 0, 0, 30).getTime());
  mock.timers.tick(60_000);
  await flush();
  assert.equal(lines()[0], "다음: 09:00");
  mock.timers.setTime(NOW.getTime());
});
