// Renders a view of the web UI in headless Chromium with sample data and writes one PNG per
// sample. A developer tool for looking at the pages; not part of the test suite.
//
// Usage: node tools/render/render.mjs VIEW OUT_DIR [SAMPLE...]
//   VIEW: toast, home, editor or posedit (described in views/VIEW.mjs)
//
// The page gets the web tests' fake shell object before its modules run (page-setup.js); every
// command answers the sample's data, or null. A view either fills the viewport, which then
// plays its window, or runs in an iframe on a fake desktop (desktop.mjs). Files are served
// from web/ through request interception, app://localhost/file/<path> from this repository.

import { mkdirSync, readFileSync, statSync } from "node:fs";
import { extname, join, resolve, sep } from "node:path";
import { chromium } from "playwright-core";
import { SCREEN, desktopPage } from "./desktop.mjs";
import { FAKE_SHELL, PAGE_SETUP, REPO, WEB } from "./paths.mjs";

const VIEWS = ["toast", "home", "editor", "posedit"];
const ORIGIN = "http://blinker.test";
const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".ttf": "font/ttf",
};
// Room around the window in a close-up shot.
const CLOSE_UP_MARGIN = 40;

// full when it lies inside root, else null.
function within(root, full) {
  return full.startsWith(root + sep) ? full : null;
}

// The page's files, the render tool's own modules and the sample's data for page-setup.js.
function router(view, sample) {
  const indexHtml = readFileSync(join(WEB, "index.html"), "utf8").replace(
    "<head>",
    '<head>\n<script type="module" src="/__render/page-setup.js"></script>',
  );
  const generated = {
    "/index.html": [TYPES[".html"], () => indexHtml],
    "/desktop.html": [TYPES[".html"], () => desktopPage(view.view, view.desktopWindow(sample))],
    "/__render/page-setup.js": [TYPES[".js"], () => readFileSync(PAGE_SETUP)],
    "/__render/fake-shell.js": [TYPES[".js"], () => readFileSync(FAKE_SHELL)],
    "/__render/sample.js": [TYPES[".js"], () => `export default ${JSON.stringify(view.pageData(sample))};`],
  };
  return (route) => {
    const path = decodeURIComponent(new URL(route.request().url()).pathname);
    if (Object.hasOwn(generated, path)) {
      const [contentType, body] = generated[path];
      return route.fulfill({ contentType, body: body() });
    }
    const file = path.startsWith("/file/")
      ? within(REPO, resolve("/", path.slice("/file/".length)))
      : within(WEB, resolve(WEB, "." + path));
    if (!file || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      return route.fulfill({ status: 404, body: "not found" });
    }
    return route.fulfill({ contentType: TYPES[extname(file)] ?? "application/octet-stream", body: readFileSync(file) });
  };
}

async function renderSample(browser, view, name, sample, outDir) {
  const onDesktop = Boolean(view.desktopWindow);
  const context = await browser.newContext({
    viewport: onDesktop ? SCREEN : view.viewport,
    screen: onDesktop ? SCREEN : undefined,
    deviceScaleFactor: 2,
  });
  await context.route(`${ORIGIN}/**`, router(view, sample));
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("response", (r) => {
    if (r.status() >= 400 && !(sample.missingFiles && r.url().includes("/file/"))) {
      problems.push(`${r.status()}: ${r.url()}`);
    }
  });
  await page.exposeFunction("__resizeWindow", (width, height) => page.setViewportSize({ width, height }));

  let frame = page.mainFrame();
  if (onDesktop) {
    await page.goto(`${ORIGIN}/desktop.html`);
    frame = await (await page.waitForSelector("#win")).contentFrame();
  } else {
    await page.goto(`${ORIGIN}/index.html?view=${view.view}`);
  }
  await view.ready(frame);
  await view.steps?.({ page, frame }, sample);
  await page.waitForTimeout(view.settleMs);

  let geometry;
  if (onDesktop) {
    await page.screenshot({ path: join(outDir, `${name}.png`), scale: "css" });
    const box = await page.locator("#win").boundingBox();
    geometry = `window ${box.width}x${box.height} at (${box.x}, ${box.y})`;
    if (view.closeUp) {
      const left = Math.max(0, box.x - CLOSE_UP_MARGIN);
      const top = Math.max(0, box.y - CLOSE_UP_MARGIN);
      const clip = {
        x: left,
        y: top,
        width: Math.min(SCREEN.width, box.x + box.width + CLOSE_UP_MARGIN) - left,
        height: Math.min(SCREEN.height, box.y + box.height + CLOSE_UP_MARGIN) - top,
      };
      await page.screenshot({ path: join(outDir, `${name}-close.png`), clip });
    }
  } else {
    await page.screenshot({ path: join(outDir, `${name}.png`) });
    const size = page.viewportSize();
    geometry = `window ${size.width}x${size.height}`;
  }
  const emitted = await frame.evaluate(() => window.__fakeShell.emitted);
  await context.close();
  return { geometry, emitted, problems };
}

async function main() {
  const [viewName, outArg, ...names] = process.argv.slice(2);
  if (!VIEWS.includes(viewName) || !outArg) {
    console.error("usage: render.mjs VIEW OUT_DIR [SAMPLE...]");
    console.error(`views: ${VIEWS.join(" ")}`);
    process.exit(2);
  }
  const view = (await import(`./views/${viewName}.mjs`)).default;
  const chosen = names.length ? names : Object.keys(view.samples);
  const unknown = chosen.filter((n) => !Object.hasOwn(view.samples, n));
  if (unknown.length) {
    console.error(`unknown sample(s): ${unknown.join(", ")}`);
    console.error(`samples: ${Object.keys(view.samples).join(" ")}`);
    process.exit(2);
  }
  const outDir = resolve(outArg);
  mkdirSync(outDir, { recursive: true });

  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  let failed = 0;
  try {
    for (const name of chosen) {
      const { geometry, emitted, problems } = await renderSample(browser, view, name, view.samples[name], outDir);
      console.log(`${name}: ${geometry}`);
      for (const e of emitted) console.log(`  emitted ${e.event}: ${JSON.stringify(e.payload)}`);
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
