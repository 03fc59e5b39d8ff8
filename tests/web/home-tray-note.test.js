// The note for a desktop where no tray host shows the icon (web/views/home-tray-note.js):
// asked when the page starts, following the native side's later events, one at most, kept
// through a re-render in the current language, and placed under the paused line.

import { mock, test } from "node:test";
import assert from "node:assert/strict";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";

await installDom({ url: "app://localhost/index.html?view=settings" });

let trayAnswer = () => Promise.reject("unknown command get_tray_shown");
let paused = false;
const fake = installFakeShell({
  commands: {
    get_settings: () => ({ language: "ko", theme: "white", reminders: [REMINDER] }),
    save_settings: () => null,
    get_schedule: () => ({ paused, next: {} }),
    get_tray_shown: () => trayAnswer(),
  },
});
// The list's next times are asked again every minute; no real timer keeps the test alive.
mock.timers.enable({ apis: ["setInterval"] });
const H = await import("../../web/views/home.js");
const S = await import("../../web/state/settings.js");
const { watchTray } = await import("../../web/views/home-tray-note.js");
const { I18N, setLang } = await import("../../web/i18n/index.js");

const REMINDER = {
  id: "a",
  name: "물",
  emoji: "💧",
  enabled: true,
  kind: "interval",
  intervalMinutes: 50,
  startTime: "09:00",
  endTime: "18:00",
  style: "image",
};
const flush = () => new Promise(setImmediate);
const notes = () => [...document.querySelectorAll(".tray-note")].map((n) => n.textContent);
const listTop = () => [...document.querySelector(".page > .group").children].slice(0, 2).map((c) => c.className);

await H.initSettings();
await flush();

test("a native side that cannot tell leaves the page without a note", () => {
  assert.equal(fake.calls("get_tray_shown").length, 1);
  assert.deepEqual(notes(), []);
});

test("the note follows the answer and every later event, one at most", async () => {
  const KO = I18N.ko.noTrayIcon;
  const cases = [
    // [how the page hears, what it hears, the notes on the page then]
    ["answer", null, []],
    ["event", false, [KO]],
    ["event", true, []],
    ["answer", false, [KO]],
    ["event", false, [KO]],
    ["answer", true, []],
    ["event", false, [KO]],
    ["answer", null, [KO]],
  ];
  for (const [how, value, want] of cases) {
    if (how === "answer") {
      trayAnswer = () => value;
      watchTray();
    } else {
      fake.deliver("tray-shown", value);
    }
    await flush();
    assert.deepEqual(notes(), want, `${how} ${value}`);
  }
  const note = document.querySelector(".tray-note");
  assert.equal(note.getAttribute("role"), "note");
  assert.deepEqual(listTop(), ["tray-note", "row rrow"]);
});

test("a re-render keeps the note in the current language, under the paused line", async () => {
  fake.deliver("tray-shown", false);
  paused = true;
  S.settings.language = "en";
  setLang("en");
  H.renderSettings();
  await flush();
  assert.deepEqual(notes(), [
    "No tray icon area on this desktop: install a tray extension (e.g. AppIndicator) to reach the app " +
      "from the panel; until then, run velno-blinker again to open this window.",
  ]);
  assert.deepEqual(listTop(), ["sched-paused", "tray-note"]);
  fake.deliver("tray-shown", true);
  assert.deepEqual(notes(), []);
  assert.deepEqual(listTop(), ["sched-paused", "row rrow"]);
});
