// Renders the toast page (index.html?view=notify) in headless Chromium with sample payloads
// and writes PNG screenshots: NAME.png (the whole fake desktop) and NAME-close.png (the
// toast window and its surroundings at device scale 2).
//
// Usage: node tests/web/render/render-toast.mjs OUT_DIR [SAMPLE...]
//
// The page runs in an iframe of a fake 1440 x 900 desktop with a 25 px menu bar; the iframe
// plays the toast window: the page's set size / set position / hide move, resize and hide it.
// A developer tool for looking at the toast, not part of the test suite.

import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const HERE = fileURLToPath(new URL(".", import.meta.url));
const REPO = resolve(HERE, "../../..");
const WEB = join(REPO, "web");
const SCREEN = { width: 1440, height: 900 };
const WORK_AREA = { availLeft: 0, availTop: 25, availWidth: 1440, availHeight: 875 };
// Longest toast animation (340 ms) plus the page's 300 ms late layout run, with a margin.
const SETTLE_MS = 900;

const SETTINGS = { theme: "white", bodyFont: "", customFonts: [], language: "ko" };
const BASE = { name: "물 마시기", style: "image", durationSeconds: 0, soundOn: false };

const SAMPLES = {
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
  "broken-picture": { payload: { ...BASE, message: "그림 없음", imagePath: "/nonexistent/picture.png" } },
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

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".ttf": "font/ttf",
  ".svg": "image/svg+xml",
};

function desktopPage(sample) {
  const full = sample.payload.dim === true || sample.payload.style !== "image";
  const start = full ? { x: 0, y: 0, ...SCREEN } : { x: 0, y: WORK_AREA.availTop, width: 340, height: 340 };
  return `<!DOCTYPE html>
<html><head><meta charset="UTF-8"><style>
html, body { margin: 0; width: ${SCREEN.width}px; height: ${SCREEN.height}px; overflow: hidden; }
body { background: linear-gradient(135deg, #3f5f82, #7f9fbf 55%, #d3dde8); font: 14px sans-serif; }
.menubar { position: absolute; inset: 0 0 auto 0; height: ${WORK_AREA.availTop}px; line-height: ${WORK_AREA.availTop}px;
  padding-left: 12px; background: rgba(245, 245, 245, 0.9); color: #222; font-size: 13px; }
.doc { position: absolute; left: 160px; top: 140px; width: 760px; height: 520px; padding: 24px; color: #333;
  background: #fff; border-radius: 10px; box-shadow: 0 10px 40px rgba(0, 0, 0, 0.3); line-height: 1.6; }
.doc:nth-of-type(3) { left: 980px; top: 380px; width: 380px; height: 420px; background: #1f2329; color: #ccd; }
iframe { position: absolute; border: 0; background: transparent; }
</style></head><body>
<div class="menubar">Desktop — work area starts below this bar</div>
<div class="doc">${"Another application's window, so that transparency and shadows can be judged. ".repeat(14)}</div>
<div class="doc">${"A dark window behind the toast. ".repeat(16)}</div>
<iframe id="win"></iframe>
<script>
const f = document.getElementById("win");
const place = (x, y) => { f.style.left = x + "px"; f.style.top = y + "px"; };
const size = (w, h) => { f.style.width = w + "px"; f.style.height = h + "px"; };
window.__desktop = {
  sample: ${JSON.stringify(sample)},
  workArea: ${JSON.stringify(WORK_AREA)},
  listeners: [],
  hidden: false,
  setSize: size,
  setPosition: place,
  show() { f.style.display = ""; this.hidden = false; },
  hide() { f.style.display = "none"; this.hidden = true; },
  innerSize() { return { width: f.offsetWidth * devicePixelRatio, height: f.offsetHeight * devicePixelRatio }; },
  deliver(event, payload) {
    for (const l of this.listeners) if (l.event === event) l.handler({ event, payload });
  },
};
place(${start.x}, ${start.y});
size(${start.width}, ${start.height});
f.src = "/index.html?view=notify";
</script></body></html>`;
}

// full when it lies inside root, else null.
function within(root, full) {
  return full.startsWith(root + sep) ? full : null;
}

function serve(samples) {
  const indexHtml = readFileSync(join(WEB, "index.html"), "utf8").replace(
    "<head>",
    '<head>\n<script src="/__harness/shell.js"></script>',
  );
  return createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const path = decodeURIComponent(url.pathname);
    const send = (status, type, body) => {
      res.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store" });
      res.end(body);
    };
    if (path === "/desktop.html") {
      const sample = samples[url.searchParams.get("sample")];
      return sample ? send(200, TYPES[".html"], desktopPage(sample)) : send(404, "text/plain", "no sample");
    }
    if (path === "/index.html") return send(200, TYPES[".html"], indexHtml);
    if (path === "/__harness/shell.js") return send(200, TYPES[".js"], readFileSync(join(HERE, "harness-shell.js")));
    if (path === "/favicon.ico") return send(204, "text/plain", "");
    // app://localhost/file/<absolute path>: only files of this repository are served.
    const file = path.startsWith("/file/")
      ? within(REPO, resolve("/", path.slice("/file/".length)))
      : within(WEB, resolve(WEB, "." + path));
    try {
      if (!file || !statSync(file).isFile()) throw new Error("not a file");
      send(200, TYPES[extname(file)] ?? "application/octet-stream", readFileSync(file));
    } catch {
      send(404, "text/plain", "not found");
    }
  });
}

async function renderSample(context, base, name, sample, outDir) {
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("response", (r) => r.status() >= 400 && problems.push(`${r.status()}: ${r.url()}`));
  await page.goto(`${base}/desktop.html?sample=${encodeURIComponent(name)}`);
  const frame = page.frameLocator("#win");
  const visible = () => document.getElementById("app")?.style.visibility === "visible";
  await (await page.waitForSelector("#win")).contentFrame().then((f) => f.waitForFunction(visible));
  if (sample.next) {
    await page.waitForTimeout(SETTLE_MS);
    await page.evaluate((next) => window.__desktop.deliver("notify-payload", JSON.stringify(next)), sample.next);
    await frame.locator(".toast-pill").filter({ hasText: sample.next.message }).waitFor();
  }
  await page.waitForTimeout(SETTLE_MS);
  if (sample.hover) {
    await frame.locator(".toast-img").hover();
    await page.waitForTimeout(SETTLE_MS);
  }

  await page.screenshot({ path: join(outDir, `${name}.png`), scale: "css" });
  const box = await page.locator("#win").boundingBox();
  const m = 40;
  const clip = {
    x: Math.max(0, box.x - m),
    y: Math.max(0, box.y - m),
    width: Math.min(SCREEN.width, box.x + box.width + m) - Math.max(0, box.x - m),
    height: Math.min(SCREEN.height, box.y + box.height + m) - Math.max(0, box.y - m),
  };
  await page.screenshot({ path: join(outDir, `${name}-close.png`), clip });
  const geometry = `window ${box.width}x${box.height} at (${box.x}, ${box.y})`;
  await page.close();
  return { geometry, problems };
}

async function main() {
  const [outArg, ...names] = process.argv.slice(2);
  if (!outArg) {
    console.error("usage: render-toast.mjs OUT_DIR [SAMPLE...]");
    console.error(`samples: ${Object.keys(SAMPLES).join(" ")}`);
    process.exit(2);
  }
  const chosen = names.length ? names : Object.keys(SAMPLES);
  const unknown = chosen.filter((n) => !SAMPLES[n]);
  if (unknown.length) throw new Error(`unknown sample(s): ${unknown.join(", ")}`);
  const outDir = resolve(outArg);
  mkdirSync(outDir, { recursive: true });

  const samples = Object.fromEntries(
    Object.entries(SAMPLES).map(([n, s]) => [n, { settings: SETTINGS, ...s }]),
  );
  const server = serve(samples);
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const base = `http://127.0.0.1:${server.address().port}`;

  const profile = mkdtempSync(join(tmpdir(), "toast-render-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: SCREEN,
    screen: SCREEN,
    deviceScaleFactor: 2,
  });
  let failed = 0;
  try {
    for (const name of chosen) {
      const { geometry, problems } = await renderSample(context, base, name, samples[name], outDir);
      console.log(`${name}: ${geometry}`);
      for (const p of problems) console.log(`  ${p}`);
      // The broken-picture sample expects exactly its own 404.
      if (problems.length && name !== "broken-picture") failed++;
    }
  } finally {
    await context.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
  console.log(`screenshots in ${outDir}`);
  if (failed) process.exit(1);
}

await main();
