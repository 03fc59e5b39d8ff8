// The toast page (index.html?view=notify) on the fake desktop: the page's set size / set
// position / hide move, resize and hide its window. Besides NAME.png (the whole desktop) each
// sample gives NAME-close.png, the window and its surroundings at device scale.

import { join } from "node:path";
import { SCREEN, WORK_AREA } from "../desktop.mjs";
import { WEB } from "../paths.mjs";

// Longest toast animation (340 ms) plus the page's 300 ms late layout run, with a margin.
const SETTLE_MS = 900;

const SETTINGS = { theme: "white", bodyFont: "", customFonts: [], language: "ko" };
const BASE = { name: "물 마시기", style: "image", durationSeconds: 0, soundOn: false };

// Each sample: the toast's payload, optional settings, a second payload sent once the first
// has settled (`next`) and whether the pointer then rests on the picture (`hover`).
const samples = {
  normal: { payload: { ...BASE, message: "물 한 잔 마실 시간이에요 💧" } },
  "name-only": { payload: { ...BASE, message: "" } },
  dimmed: { payload: { ...BASE, message: "잠깐 쉬어 가요", dim: true } },
  "dimmed-corner": { payload: { ...BASE, message: "잠깐 쉬어 가요", dim: true, posX: 0.8, posY: 0.25 } },
  "bg-white": { payload: { ...BASE, message: "흰 배경", msgBg: "white", msgY: 0.85 } },
  "bg-black": { payload: { ...BASE, message: "검은 배경", msgBg: "black", msgY: 0.85 } },
  "bg-none": { payload: { ...BASE, message: "배경 없음", msgBg: "none", msgY: 0.85 } },
  "bg-custom": {
    payload: { ...BASE, message: "커스텀 배경", msgBg: "custom", msgBgColor: "#ffb3c7", msgBgOpacity: 0.9 },
  },
  "bg-custom-dark": {
    payload: { ...BASE, message: "Custom dark", msgBg: "custom", msgBgColor: "#2d4f7c", msgBgOpacity: 0.75 },
  },
  "long-message": {
    payload: { ...BASE, message: "스트레칭 할 시간이에요! 어깨를 천천히 돌리고 목도 좌우로 늘려 주세요" },
  },
  "long-message-en": {
    settings: { ...SETTINGS, language: "en" },
    payload: {
      ...BASE,
      name: "Stretch",
      message: "Time to stretch! Roll your shoulders slowly and stretch your neck to each side",
    },
  },
  "long-wrapped": {
    payload: {
      ...BASE,
      message: "스트레칭 할 시간이에요! 어깨를 천천히 돌리고 목도 좌우로 늘려 주세요",
      textW: 170,
      msgY: 0.8,
    },
  },
  "align-tr": {
    payload: { ...BASE, message: "top right", msgAlign: "tr", textW: 150, textH: 80, msgBg: "black" },
  },
  "pill-below": { payload: { ...BASE, message: "아래에 붙은 텍스트", msgY: 1, posX: 0.88, posY: 0.88 } },
  "top-left-clamped": { payload: { ...BASE, message: "모서리", msgX: 0, msgY: 0, posX: 0, posY: 0 } },
  "own-picture": {
    payload: { ...BASE, message: "내 사진", imagePath: join(WEB, "home-bg.png"), msgScale: 1.3, posX: 0.3 },
  },
  "font-jua-pop": {
    settings: { ...SETTINGS, bodyFont: "Jua" },
    payload: { ...BASE, message: "주아 글꼴로 보여요", toastAnim: "pop" },
  },
  // Its picture is missing on purpose: that one 404 is expected.
  "broken-picture": {
    payload: { ...BASE, message: "그림 없음", imagePath: "/nonexistent/picture.png" },
    missingFiles: true,
  },
  // A saved reminder's toast with the pointer over it: the snooze control shows.
  "snooze-hover": { payload: { ...BASE, id: "r1", message: "물 한 잔 마실 시간이에요 💧" }, hover: true },
  "snooze-hover-en": {
    settings: { ...SETTINGS, language: "en" },
    payload: { ...BASE, id: "r1", name: "Drink water", message: "Time for a glass of water 💧" },
    hover: true,
  },
  "snooze-dimmed": { payload: { ...BASE, id: "r1", message: "잠깐 쉬어 가요", dim: true }, hover: true },
  "second-payload": {
    payload: { ...BASE, message: "첫 번째" },
    next: { ...BASE, message: "두 번째가 이겨요", msgBg: "black", posX: 0.7 },
  },
};

export default {
  view: "notify",
  samples,
  settleMs: SETTLE_MS,
  closeUp: true,
  // A dimmed toast's window covers the screen; any other starts small at the work area's corner.
  desktopWindow: ({ payload }) =>
    payload.dim === true || payload.style !== "image"
      ? { x: 0, y: 0, ...SCREEN }
      : { x: 0, y: WORK_AREA.availTop, width: 340, height: 340 },
  pageData: (sample) => ({ settings: sample.settings ?? SETTINGS, globals: { __PAYLOAD__: sample.payload } }),
  ready: (frame) => frame.waitForFunction(() => document.getElementById("app")?.style.visibility === "visible"),
  async steps({ page, frame }, sample) {
    if (sample.next) {
      await page.waitForTimeout(SETTLE_MS);
      await frame.evaluate((next) => window.__fakeShell.deliver("notify-payload", JSON.stringify(next)), sample.next);
      await frame.locator(".toast-pill").filter({ hasText: sample.next.message }).waitFor();
    }
    if (sample.hover) {
      await page.waitForTimeout(SETTLE_MS);
      await frame.locator(".toast-img").hover();
    }
  },
};
