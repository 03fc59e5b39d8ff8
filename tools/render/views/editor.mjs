// The settings window with the reminder editor open, in a viewport the size of the window.

import { makeSettingsFor } from "../settings.mjs";

const WINDOW = { width: 384, height: 900 };

const REMINDERS = {
  ko: [
    {
      id: "r1",
      name: "물 마시기",
      enabled: true,
      kind: "interval",
      intervalMinutes: 50,
      startTime: "09:00",
      endTime: "18:00",
      times: ["09:00"],
      weekdays: [0, 1, 2, 3, 4, 5, 6],
      emoji: "💧",
      message: "물 마실 시간이에요!",
      imagePath: "/home/me/그림/고양이 물컵.gif",
      soundOn: true,
      soundPath: "/home/me/소리/딩동.wav",
      durationSeconds: 10,
      style: "image",
      dim: false,
    },
    {
      id: "r2",
      name: "영양제·약",
      enabled: true,
      kind: "daily",
      intervalMinutes: 50,
      startTime: "09:00",
      endTime: "18:00",
      times: ["08:30", "13:00", "21:00"],
      weekdays: [1, 2, 3, 4, 5],
      emoji: "💊",
      message: "영양제·약 먹을 시간이에요!",
      imagePath: "",
      soundOn: false,
      soundPath: "",
      durationSeconds: 0,
      style: "image",
      dim: false,
      toastAnim: "pop",
    },
  ],
  en: [
    {
      id: "r1",
      name: "Drink water",
      enabled: true,
      kind: "interval",
      intervalMinutes: 45,
      startTime: "08:00",
      endTime: "20:30",
      times: ["09:00"],
      weekdays: [0, 1, 2, 3, 4, 5, 6],
      emoji: "💧",
      message: "Time for a glass of water!",
      imagePath: "/home/me/Pictures/water glass.png",
      soundOn: true,
      soundPath: "",
      durationSeconds: 15,
      style: "image",
      dim: false,
    },
    {
      id: "r2",
      name: "Vitamins",
      enabled: true,
      kind: "daily",
      intervalMinutes: 50,
      startTime: "09:00",
      endTime: "18:00",
      times: ["08:30", "21:00"],
      weekdays: [0, 6],
      emoji: "💊",
      message: "",
      imagePath: "",
      soundOn: false,
      soundPath: "",
      durationSeconds: 30,
      style: "image",
      dim: false,
      toastAnim: "none",
    },
  ],
};

const settingsFor = makeSettingsFor(REMINDERS, { homeHeight: WINDOW.height });

// Settings whose first reminder carries values that are none of the editor's choices.
function withUnlistedValues(lang) {
  const settings = structuredClone(settingsFor(lang, "white"));
  Object.assign(settings.reminders[0], { intervalMinutes: 88, durationSeconds: 7, toastAnim: "fade" });
  return settings;
}

// Each sample: settings, the reminder edited (-1 for a new one) and an optional step: the
// emoji palette opened, or every fixed time removed (the warning under the times).
const samples = {
  "ko-white-interval": { settings: settingsFor("ko", "white"), index: 0 },
  "ko-white-daily": { settings: settingsFor("ko", "white"), index: 1 },
  "ko-black-interval": { settings: settingsFor("ko", "black"), index: 0 },
  "ko-black-emoji": { settings: settingsFor("ko", "black"), index: 0, step: "emoji" },
  "en-black-interval": { settings: settingsFor("en", "black"), index: 0 },
  "en-black-daily": { settings: settingsFor("en", "black"), index: 1 },
  "en-white-new": { settings: settingsFor("en", "white"), index: -1 },
  "en-strawberry-daily": { settings: settingsFor("en", "strawberry"), index: 1 },
  "ko-white-no-times": { settings: settingsFor("ko", "white"), index: 1, step: "no-times" },
  "en-black-no-times": { settings: settingsFor("en", "black"), index: 1, step: "no-times" },
  "ko-white-unlisted": { settings: withUnlistedValues("ko"), index: 0 },
  "en-white-unlisted": { settings: withUnlistedValues("en"), index: 0 },
};

export default {
  view: "settings",
  samples,
  settleMs: 300,
  viewport: WINDOW,
  pageData: (sample) => ({ settings: sample.settings }),
  ready: (frame) => frame.waitForSelector("#app .group"),
  async steps({ frame }, sample) {
    await frame.evaluate(async (index) => {
      const { openEditor } = await import("/views/editor.js");
      openEditor(index);
      await document.fonts.ready;
    }, sample.index);
    if (sample.step === "emoji") await frame.click("#f-emoji");
    if (sample.step === "no-times") {
      while (await frame.$("#f-times .chip button")) await frame.click("#f-times .chip button");
      await frame.evaluate(() => document.querySelector("#f-times").scrollIntoView({ block: "center" }));
    }
  },
};
