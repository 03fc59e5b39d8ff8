// Renders the settings window with the reminder editor open in headless Chromium and writes
// one PNG per sample (language, theme, reminder, optional step such as the emoji palette or
// removing every fixed time).
//
// Usage: node tests/web/render/render-editor.mjs OUT_DIR [SAMPLE...]
//
// The page (index.html?view=settings) fills a viewport the size of the settings window and
// gets a fake shell object before its modules run; get_settings answers the sample settings,
// every other command answers null. Files are served from web/ through request interception.
// A developer tool for looking at the editor, not part of the test suite.

import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const HERE = fileURLToPath(new URL(".", import.meta.url));
const WEB = resolve(HERE, "../../../web");
const ORIGIN = "http://blinker.test";
const WINDOW = { width: 384, height: 900 };

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".ttf": "font/ttf",
};

const REMINDERS = {
  ko: [
    {
      id: "r1", name: "물 마시기", enabled: true, kind: "interval", intervalMinutes: 50,
      startTime: "09:00", endTime: "18:00", times: ["09:00"], weekdays: [0, 1, 2, 3, 4, 5, 6],
      emoji: "💧", message: "물 마실 시간이에요!", imagePath: "/home/me/그림/고양이 물컵.gif",
      soundOn: true, soundPath: "/home/me/소리/딩동.wav", durationSeconds: 10, style: "image", dim: false,
    },
    {
      id: "r2", name: "영양제·약", enabled: true, kind: "daily", intervalMinutes: 50,
      startTime: "09:00", endTime: "18:00", times: ["08:30", "13:00", "21:00"], weekdays: [1, 2, 3, 4, 5],
      emoji: "💊", message: "영양제·약 먹을 시간이에요!", imagePath: "", soundOn: false, soundPath: "",
      durationSeconds: 0, style: "image", dim: false, toastAnim: "pop",
    },
  ],
  en: [
    {
      id: "r1", name: "Drink water", enabled: true, kind: "interval", intervalMinutes: 45,
      startTime: "08:00", endTime: "20:30", times: ["09:00"], weekdays: [0, 1, 2, 3, 4, 5, 6],
      emoji: "💧", message: "Time for a glass of water!", imagePath: "/home/me/Pictures/water glass.png",
      soundOn: true, soundPath: "", durationSeconds: 15, style: "image", dim: false,
    },
    {
      id: "r2", name: "Vitamins", enabled: true, kind: "daily", intervalMinutes: 50,
      startTime: "09:00", endTime: "18:00", times: ["08:30", "21:00"], weekdays: [0, 6],
      emoji: "💊", message: "", imagePath: "", soundOn: false, soundPath: "",
      durationSeconds: 30, style: "image", dim: false, toastAnim: "none",
    },
  ],
};

const settingsFor = (language, theme) => ({
  language, theme, bodyFont: "Gamja Flower", customFonts: [], homeBg: "", homeBgColor: "",
  homeBgDefault: true, homeBgRepeat: false, homeBgScrim: 0.5, titleColor: "#614630",
  listFontColor: "", listColor: "", listOpacity: 1, uiSize: "s", homeHeight: WINDOW.height,
  alwaysOnTop: false, titleInBar: false, reminders: REMINDERS[language],
});

const SAMPLES = {
  "ko-white-interval": { settings: settingsFor("ko", "white"), index: 0 },
  "ko-white-daily": { settings: settingsFor("ko", "white"), index: 1 },
  "ko-black-interval": { settings: settingsFor("ko", "black"), index: 0 },
  "ko-black-emoji": { settings: settingsFor("ko", "black"), index: 0, step: "emoji" },
  "en-black-interval": { settings: settingsFor("en", "black"), index: 0 },
  "en-black-daily": { settings: settingsFor("en", "black"), index: 1 },
  "en-white-new": { settings: settingsFor("en", "white"), index: -1 },
  "en-strawberry-daily": { settings: settingsFor("en", "strawberry"), index: 1 },
  // A reminder at fixed times whose times were all removed: the warning under the times.
  "ko-white-no-times": { settings: settingsFor("ko", "white"), index: 1, step: "no-times" },
  "en-black-no-times": { settings: settingsFor("en", "black"), index: 1, step: "no-times" },
};

// Runs before the page's modules, as the native side's injected script does.
function shellScript(settings) {
  return `(() => {
  const done = () => Promise.resolve();
  const win = {
    label: "settings", show: done, hide: done, close: done, minimize: done, startDragging: done,
    setSize: done, setPosition: done, setAlwaysOnTop: done,
    innerSize: () => Promise.resolve({ width: innerWidth * devicePixelRatio, height: innerHeight * devicePixelRatio }),
    scaleFactor: () => Promise.resolve(devicePixelRatio),
    onResized: () => Promise.resolve(() => {}), listen: () => Promise.resolve(() => {}),
  };
  const settings = ${JSON.stringify(settings)};
  window.__BLINKER__ = {
    invoke: (name) => Promise.resolve(name === "get_settings" ? structuredClone(settings) : null),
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
  await page.route(`${ORIGIN}/**`, (route) => {
    const path = decodeURIComponent(new URL(route.request().url()).pathname);
    if (path === "/index.html") {
      const html = readFileSync(join(WEB, "index.html"), "utf8").replace(
        "<head>",
        `<head>\n<script>${shellScript(sample.settings)}</script>`,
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
  await page.evaluate(async (index) => {
    const { openEditor } = await import("/views/editor.js");
    openEditor(index);
    await document.fonts.ready;
  }, sample.index);
  if (sample.step === "emoji") await page.click("#f-emoji");
  if (sample.step === "no-times") {
    while (await page.$("#f-times .chip button")) await page.click("#f-times .chip button");
    await page.evaluate(() => document.querySelector("#f-times").scrollIntoView({ block: "center" }));
  }
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(outDir, `${name}.png`) });
  await page.close();
  return problems;
}

async function main() {
  const [outArg, ...names] = process.argv.slice(2);
  if (!outArg) {
    console.error("usage: render-editor.mjs OUT_DIR [SAMPLE...]");
    console.error(`samples: ${Object.keys(SAMPLES).join(" ")}`);
    process.exit(2);
  }
  const chosen = names.length ? names : Object.keys(SAMPLES);
  const unknown = chosen.filter((n) => !SAMPLES[n]);
  if (unknown.length) throw new Error(`unknown sample(s): ${unknown.join(", ")}`);
  const outDir = resolve(outArg);
  mkdirSync(outDir, { recursive: true });

  const profile = mkdtempSync(join(tmpdir(), "editor-render-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    viewport: WINDOW,
    deviceScaleFactor: 2,
  });
  let failed = 0;
  try {
    for (const name of chosen) {
      const problems = await renderSample(context, name, SAMPLES[name], outDir);
      console.log(name);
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
