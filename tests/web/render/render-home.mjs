// Renders the settings window's home view, and optionally its app settings dialog, in
// headless Chromium and writes one PNG per sample (language, theme, list, dialog, keyboard
// focus, a pressed button's outcome).
//
// Usage: node tests/web/render/render-home.mjs OUT_DIR [SAMPLE...]
//
// The viewport plays the settings window: the page's set-size requests resize it, so the UI
// size and the remembered height show as they would. The page gets a fake shell object before
// its modules run; get_settings answers the sample settings, get_schedule the sample's
// schedule, a command in the sample's answers that answer, every other command null. Files are served from web/ through request
// interception.
// A developer tool for looking at the home view and the dialog, not part of the test suite.

import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const HERE = fileURLToPath(new URL(".", import.meta.url));
const WEB = resolve(HERE, "../../../web");
const ORIGIN = "http://blinker.test";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".ttf": "font/ttf",
};

const reminder = (fields) => ({
  enabled: true, kind: "interval", intervalMinutes: 50, startTime: "09:00", endTime: "18:00",
  times: ["09:00"], weekdays: [0, 1, 2, 3, 4, 5, 6], message: "", imagePath: "", soundOn: true,
  soundPath: "", durationSeconds: 10, style: "image", dim: false, ...fields,
});

const REMINDERS = {
  ko: [
    reminder({ id: "r1", name: "물 마시기", emoji: "💧" }),
    reminder({ id: "r2", name: "스트레칭", emoji: "🧘", intervalMinutes: 90, enabled: false }),
    reminder({ id: "r3", name: "영양제·약", emoji: "💊", kind: "daily", times: ["09:00", "21:00"], weekdays: [1, 3, 5] }),
    reminder({ id: "r4", name: "아주 긴 이름의 알림이 줄 끝에서 말줄임표로 잘려요", emoji: "🌙", kind: "daily", times: [] }),
  ],
  en: [
    reminder({ id: "r1", name: "Drink water", emoji: "💧", intervalMinutes: 45, startTime: "08:00", endTime: "20:30" }),
    reminder({ id: "r2", name: "Stretch", emoji: "🧘", intervalMinutes: 90, enabled: false }),
    reminder({ id: "r3", name: "Vitamins", emoji: "💊", kind: "daily", times: ["21:00"] }),
    reminder({ id: "r4", name: "Weekend walk", emoji: "🚶", kind: "daily", times: ["10:00"], weekdays: [0, 6] }),
  ],
};

const settingsFor = (language, theme, fields = {}) => ({
  language, theme, bodyFont: "Gamja Flower", customFonts: [], homeBg: "", homeBgColor: "",
  homeBgDefault: true, homeBgRepeat: false, homeBgScrim: 0.5, titleColor: "#614630",
  listFontColor: "", listColor: "", listOpacity: 1, uiSize: "s", homeHeight: 0,
  alwaysOnTop: false, titleInBar: false, autostart: false, toastDefaults: null,
  reminders: REMINDERS[language], ...fields,
});

// Answers of get_schedule, as page-side expressions so the times are relative to the render:
// r1 soon, r3 tomorrow evening, r4 in three days (r2 is off).
const UPCOMING = `(() => {
  const day = (n, h, m) => { const d = new Date(); d.setDate(d.getDate() + n); d.setHours(h, m, 0, 0); return d.getTime() / 1000; };
  return { paused: false, next: { r1: Math.ceil(Date.now() / 300000) * 300 + 1500, r3: day(1, 21, 0), r4: day(3, 10, 0) } };
})()`;
const PAUSED = `({ paused: true, next: {} })`;

const SAMPLES = {
  "ko-white-home": { settings: settingsFor("ko", "white") },
  "ko-white-next": { settings: settingsFor("ko", "white", { homeHeight: 560 }), schedule: UPCOMING },
  "en-black-next": { settings: settingsFor("en", "black", { homeHeight: 560 }), schedule: UPCOMING },
  "ko-white-paused": { settings: settingsFor("ko", "white", { homeHeight: 560 }), schedule: PAUSED },
  "en-lemon-paused": { settings: settingsFor("en", "lemon", { homeHeight: 560 }), schedule: PAUSED },
  "ko-white-dialog": { settings: settingsFor("ko", "white", { homeHeight: 780 }), dialog: true },
  "ko-white-dialog-short": { settings: settingsFor("ko", "white"), dialog: true },
  "ko-strawberry-empty-m": { settings: settingsFor("ko", "strawberry", { reminders: [], uiSize: "m" }) },
  "en-black-home": {
    settings: settingsFor("en", "black", { homeBgDefault: false, titleInBar: true, alwaysOnTop: true, titleColor: "theme" }),
  },
  "en-black-dialog": {
    settings: settingsFor("en", "black", { homeBgDefault: false, titleInBar: true, homeHeight: 780, autostart: true }),
    dialog: true,
  },
  // The dialog scrolled to its presence switches.
  "ko-white-dialog-presence": {
    settings: settingsFor("ko", "white", { homeHeight: 780 }),
    dialog: true,
    scrollTo: "#s-hold-busy",
  },
  "en-black-dialog-presence": {
    settings: settingsFor("en", "black", { homeHeight: 780, idleMinutes: 15, holdWhenBusy: false }),
    dialog: true,
    scrollTo: "#s-hold-busy",
  },
  // The keyboard's focus ring: on a reminder row, on a switch, on the add row.
  "ko-white-focus-row": { settings: settingsFor("ko", "white", { homeHeight: 560 }), tabs: 6 },
  "en-black-focus-switch": { settings: settingsFor("en", "black", { homeHeight: 560 }), tabs: 7 },
  "en-lemon-focus-add": { settings: settingsFor("en", "lemon", { homeHeight: 560 }), focus: "#add" },
  // The dialog after a theme export: the native side named the file, or answered true.
  "ko-white-exported": {
    settings: settingsFor("ko", "white", { homeHeight: 780 }),
    dialog: true,
    press: "#s-export",
    answers: { export_theme: "/home/me/테마/봄.blinker-theme" },
  },
  "en-black-exported": {
    settings: settingsFor("en", "black", { homeHeight: 780 }),
    dialog: true,
    press: "#s-export",
    answers: { export_theme: true },
  },
  "en-lemon-colours": {
    settings: settingsFor("en", "lemon", {
      homeBgScrim: 0.2, listColor: "#fff3b0", listOpacity: 0.7, listFontColor: "#5a4a00", titleColor: "#c0392b", homeHeight: 600,
    }),
  },
};

// Runs before the page's modules, as the native side's injected script does.
function shellScript(settings, schedule = "null", answers = {}) {
  return `(() => {
  const done = () => Promise.resolve();
  const win = {
    label: "settings", show: done, hide: done, close: done, minimize: done, startDragging: done,
    setSize: (s) => window.__resizeWindow(s.width, s.height), setPosition: done, setAlwaysOnTop: done,
    innerSize: () => Promise.resolve({ width: innerWidth * devicePixelRatio, height: innerHeight * devicePixelRatio }),
    scaleFactor: () => Promise.resolve(devicePixelRatio),
    onResized: () => Promise.resolve(() => {}), listen: () => Promise.resolve(() => {}),
  };
  const settings = ${JSON.stringify(settings)};
  const answers = ${JSON.stringify(answers)};
  window.__BLINKER__ = {
    invoke: (name) =>
      Promise.resolve(
        name === "get_settings" ? structuredClone(settings) : name === "get_schedule" ? ${schedule} : answers[name] ?? null,
      ),
    currentWindow: () => win,
    listen: () => Promise.resolve(() => {}),
    once: () => Promise.resolve(() => {}),
    emit: done,
    LogicalSize: class { constructor(width, height) { Object.assign(this, { width, height }); } },
    LogicalPosition: class { constructor(x, y) { Object.assign(this, { x, y }); } },
  };
})();`;
}

async function renderSample(context, name, sample, outDir) {
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("response", (r) => r.status() >= 400 && problems.push(`${r.status()}: ${r.url()}`));
  await page.exposeFunction("__resizeWindow", (width, height) => page.setViewportSize({ width, height }));
  await page.route(`${ORIGIN}/**`, (route) => {
    const path = decodeURIComponent(new URL(route.request().url()).pathname);
    if (path === "/index.html") {
      const html = readFileSync(join(WEB, "index.html"), "utf8").replace(
        "<head>",
        `<head>\n<script>${shellScript(sample.settings, sample.schedule, sample.answers)}</script>`,
      );
      return route.fulfill({ status: 200, contentType: TYPES[".html"], body: html });
    }
    const file = resolve(WEB, "." + path);
    if (!file.startsWith(WEB + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      return route.fulfill({ status: 404, body: "not found" });
    }
    return route.fulfill({ status: 200, contentType: TYPES[extname(file)], body: readFileSync(file) });
  });
  await page.goto(`${ORIGIN}/index.html?view=settings`);
  await page.waitForFunction(() => document.querySelector("#app .group"));
  if (sample.dialog) await page.click("#open-settings");
  for (let i = 0; i < (sample.tabs ?? 0); i++) await page.keyboard.press("Tab");
  // Focus by key, so the ring shows as it does for a keyboard user.
  if (sample.focus) {
    await page.keyboard.press("Tab");
    await page.focus(sample.focus);
  }
  if (sample.scrollTo) await page.evaluate((sel) => document.querySelector(sel).scrollIntoView({ block: "center" }), sample.scrollTo);
  await page.evaluate(() => document.fonts.ready);
  // Pressed once the fonts are in, as a person would: the dialog's layout is final.
  if (sample.press) {
    await page.focus(sample.press);
    await page.keyboard.press("Enter");
  }
  await page.waitForTimeout(300);

  await page.screenshot({ path: join(outDir, `${name}.png`) });
  const size = page.viewportSize();
  await page.close();
  return { geometry: `window ${size.width}x${size.height}`, problems };
}

async function main() {
  const [outArg, ...names] = process.argv.slice(2);
  if (!outArg) {
    console.error("usage: render-home.mjs OUT_DIR [SAMPLE...]");
    console.error(`samples: ${Object.keys(SAMPLES).join(" ")}`);
    process.exit(2);
  }
  const chosen = names.length ? names : Object.keys(SAMPLES);
  const unknown = chosen.filter((n) => !SAMPLES[n]);
  if (unknown.length) throw new Error(`unknown sample(s): ${unknown.join(", ")}`);
  const outDir = resolve(outArg);
  mkdirSync(outDir, { recursive: true });

  const profile = mkdtempSync(join(tmpdir(), "home-render-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    viewport: { width: 384, height: 428 },
    deviceScaleFactor: 2,
  });
  let failed = 0;
  try {
    for (const name of chosen) {
      const { geometry, problems } = await renderSample(context, name, SAMPLES[name], outDir);
      console.log(`${name}: ${geometry}`);
      for (const p of problems) console.log(`  ${p}`);
      if (problems.length) failed++;
    }
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
  console.log(`screenshots in ${outDir}`);
  if (failed) process.exit(1);
}

await main();
