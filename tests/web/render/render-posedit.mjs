// Renders the position editor page (index.html?view=posedit) in headless Chromium over a fake
// 1440 x 900 desktop and writes NAME.png per sample. The page runs in an iframe laid exactly
// over the 1440 x 875 work area below a 25 px menu bar, as the editor window is. Samples may
// drive the page with real mouse input first; the "posedit-done" payloads sent by × are
// printed. A developer tool for looking at the editor, not part of the test suite.
//
// Usage: node tests/web/render/render-posedit.mjs OUT_DIR [SAMPLE...]

import { mkdirSync, readFileSync, statSync } from "node:fs";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const REPO = resolve(fileURLToPath(new URL(".", import.meta.url)), "../../..");
const WEB = join(REPO, "web");
const ORIGIN = "http://blinker.test";
const SCREEN = { width: 1440, height: 900 };
const AREA = { x: 0, y: 25, w: 1440, h: 875 };
const SETTLE_MS = 500;

const KO = { theme: "white", bodyFont: "", customFonts: [], language: "ko" };
const EN_DARK = { theme: "black", bodyFont: "Jua", customFonts: [], language: "en" };
const WATER = { name: "물 마시기", message: "물 한 잔 마실 시간이에요 💧", imagePath: "" };
const STRETCH = { name: "Stretch", message: "Time to stretch!", imagePath: join(WEB, "home-bg.png") };

// Each sample: settings, the reminder handed to the editor, and optional steps run with
// Playwright's page and the editor frame before the screenshot.
const SAMPLES = {
  "ko-default": { settings: KO, reminder: WATER },
  "ko-align-popover": {
    settings: KO,
    reminder: { ...WATER, posX: 0.62, posY: 0.4, msgY: 0.85, msgBg: "black", msgAlign: "bl", textW: 190 },
    steps: async (page, frame) => frame.locator("#pe-align-btn").click(),
  },
  "ko-dragged": {
    settings: KO,
    reminder: { ...WATER, toastW: 200, toastH: 200, toastLock: false },
    steps: async (page, frame) => {
      // South-east corner 80 px right and 40 px down, then the pill to the toast's top edge.
      const se = await frame.locator("#pe-toast > .h-se").boundingBox();
      await page.mouse.move(se.x + se.width / 2, se.y + se.height / 2);
      await page.mouse.down();
      await page.mouse.move(se.x + se.width / 2 + 80, se.y + se.height / 2 + 40, { steps: 4 });
      await page.mouse.up();
      const toast = await frame.locator("#pe-toast > .toast").boundingBox();
      const pill = await frame.locator(".toast-pill span").boundingBox();
      await page.mouse.move(pill.x + pill.width / 2, pill.y + pill.height / 2);
      await page.mouse.down();
      await page.mouse.move(toast.x + toast.width / 2, toast.y, { steps: 4 });
      await page.mouse.up();
      await frame.locator("#pe-x").click();
    },
  },
  "en-dark-dim": {
    settings: EN_DARK,
    reminder: {
      ...STRETCH,
      dim: true,
      posX: 0.7,
      posY: 0.55,
      msgBg: "custom",
      msgBgColor: "#2d4f7c",
      msgBgOpacity: 0.85,
      msgScale: 1.3,
    },
  },
  "en-dark-position-popover": {
    settings: EN_DARK,
    reminder: { ...STRETCH, posX: 0.88, posY: 0.88, toastLock: false },
    steps: async (page, frame) => frame.locator("#pe-pos").click(),
  },
};

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".ttf": "font/ttf",
};

function desktopPage() {
  return `<!DOCTYPE html><html><head><meta charset="UTF-8"><style>
html, body { margin: 0; width: ${SCREEN.width}px; height: ${SCREEN.height}px; overflow: hidden; }
body { background: linear-gradient(135deg, #3f5f82, #7f9fbf 55%, #d3dde8); font: 14px sans-serif; }
.menubar { position: absolute; inset: 0 0 auto 0; height: ${AREA.y}px; line-height: ${AREA.y}px; padding-left: 12px;
  background: rgba(245, 245, 245, 0.9); color: #222; font-size: 13px; }
.doc { position: absolute; left: 420px; top: 160px; width: 700px; height: 480px; padding: 24px; color: #333;
  background: #fff; border-radius: 10px; box-shadow: 0 10px 40px rgba(0, 0, 0, 0.3); line-height: 1.6; }
iframe { position: absolute; left: ${AREA.x}px; top: ${AREA.y}px; width: ${AREA.w}px; height: ${AREA.h}px;
  border: 0; background: transparent; }
</style></head><body>
<div class="menubar">Desktop — the editor window covers the work area below this bar</div>
<div class="doc">${"Another application's window under the transparent editor. ".repeat(16)}</div>
<iframe id="win" src="/index.html?view=posedit"></iframe>
</body></html>`;
}

// Runs first in every frame; in the editor frame it plays the native side: the shell object,
// window.__POSEDIT__, and app://localhost/file/... pictures mapped to this origin.
function installShell() {
  if (location.pathname !== "/index.html") return;
  const desk = parent.__desktop;
  const srcProp = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, "src");
  Object.defineProperty(HTMLImageElement.prototype, "src", {
    configurable: true,
    get() {
      return srcProp.get.call(this);
    },
    set(value) {
      srcProp.set.call(this, String(value).replace(/^app:\/\/localhost\//, "/"));
    },
  });
  const done = (fn = () => {}) => (...args) => Promise.resolve(fn(...args));
  const subscribe = () => Promise.resolve(() => {});
  const win = { label: "posedit", close: done(() => desk.log.push("close")), listen: subscribe };
  window.__BLINKER__ = {
    invoke: (name) =>
      name === "get_settings" ? Promise.resolve(structuredClone(desk.settings)) : Promise.reject(`unknown ${name}`),
    currentWindow: () => win,
    listen: subscribe,
    once: subscribe,
    emit: done((event, payload) => desk.log.push({ event, payload })),
  };
  window.__POSEDIT__ = { reminder: desk.reminder, area: desk.area };
}

function route(routeReq) {
  const url = new URL(routeReq.request().url());
  const path = decodeURIComponent(url.pathname);
  if (path === "/desktop.html") return routeReq.fulfill({ contentType: TYPES[".html"], body: desktopPage() });
  const file = path.startsWith("/file/") ? resolve("/", path.slice("/file/".length)) : resolve(WEB, "." + path);
  const allowed = file.startsWith(REPO + sep);
  if (!allowed || !statSync(file, { throwIfNoEntry: false })?.isFile()) return routeReq.fulfill({ status: 404 });
  return routeReq.fulfill({ contentType: TYPES[extname(file)] ?? "application/octet-stream", body: readFileSync(file) });
}

async function renderSample(browser, name, sample, outDir) {
  const context = await browser.newContext({ viewport: SCREEN, deviceScaleFactor: 1 });
  await context.route(`${ORIGIN}/**`, route);
  await context.addInitScript(
    ({ settings, reminder, area }) => {
      if (window === top) window.__desktop = { settings, reminder, area, log: [] };
    },
    { settings: sample.settings, reminder: sample.reminder, area: AREA },
  );
  await context.addInitScript(installShell);
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("response", (r) => r.status() >= 400 && problems.push(`${r.status()}: ${r.url()}`));
  await page.goto(`${ORIGIN}/desktop.html`);
  const frame = page.frameLocator("#win");
  await frame.locator("#pe-toast > .toast").waitFor();
  await page.waitForTimeout(SETTLE_MS);
  if (sample.steps) await sample.steps(page, frame);
  await page.waitForTimeout(SETTLE_MS);
  await page.screenshot({ path: join(outDir, `${name}.png`) });
  const log = await page.evaluate(() => window.__desktop.log);
  await context.close();
  return { log, problems };
}

async function main() {
  const [outArg, ...names] = process.argv.slice(2);
  if (!outArg) {
    console.error(`usage: render-posedit.mjs OUT_DIR [SAMPLE...]\nsamples: ${Object.keys(SAMPLES).join(" ")}`);
    process.exit(2);
  }
  const chosen = names.length ? names : Object.keys(SAMPLES);
  const unknown = chosen.filter((n) => !SAMPLES[n]);
  if (unknown.length) throw new Error(`unknown sample(s): ${unknown.join(", ")}`);
  const outDir = resolve(outArg);
  mkdirSync(outDir, { recursive: true });

  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  let failed = 0;
  try {
    for (const name of chosen) {
      const { log, problems } = await renderSample(browser, name, SAMPLES[name], outDir);
      console.log(`${name}: ${log.length ? JSON.stringify(log) : "no events"}`);
      for (const p of problems) console.log(`  ${p}`);
      if (problems.length) failed++;
    }
  } finally {
    await browser.close();
  }
  console.log(`screenshots in ${outDir}`);
  if (failed) process.exit(1);
}

await main();
