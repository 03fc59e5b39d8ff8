// Runs the application in a private headless desktop (virtual display,
// compositor, window manager and tray host), opens its settings window and a
// test toast through the tray as a user would, saves a screenshot of each,
// prints their paths and ends the session.
//
//   node scripts/headless-demo.mjs <executable> <screenshot dir>

import { execFile } from "node:child_process";
import { mkdirSync, renameSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import { promisify } from "node:util";

import { startSession, waitFor } from "../tools/desktop-session/session.js";

const [executable, outDir] = process.argv.slice(2).map((p) => resolve(p));
const TRAY_TEST_ITEM = [2, 0]; // open, pause, test ▸ the first reminder, quit
const run = promisify(execFile);

const same = (a, b) =>
  run("compare", ["-metric", "AE", a, b, "null:"]).then(
    () => true,
    () => false,
  );

// A window's page draws some time after the window maps, then animates: shoot
// the window until the picture is more than a flat colour, differs from what
// the screen showed there before (`background`, a whole-screen shot) and two
// shots in a row agree.
async function settledScreenshot(session, file, title, background) {
  const previous = `${file}.previous.png`;
  const behind = `${file}.behind.png`;
  let last;
  await waitFor(async () => {
    const area = await session.xWindow(title);
    if (!area) return false;
    await session.screenshot(file, area);
    const crop = `${area.width}x${area.height}+${area.x}+${area.y}`;
    await run("convert", [background, "-crop", crop, "+repage", behind]);
    const settled =
      JSON.stringify(area) === JSON.stringify(last) &&
      (await session.colours(file)) > 100 &&
      (await same(previous, file)) &&
      !(await same(behind, file));
    renameSync(file, previous);
    last = area;
    return settled;
  }, `a settled picture of "${title}"`);
  renameSync(previous, file);
  rmSync(behind, { force: true });
  return file;
}

mkdirSync(outDir, { recursive: true });
const session = await startSession();
try {
  const app = session.launch(executable);
  await session.trayItem();

  // The toast first, over the bare desktop; the settings window once it is gone.
  const background = join(outDir, "desktop.png");
  await session.screenshot(background);
  await session.clickTrayMenu(TRAY_TEST_ITEM);
  const toastShot = await settledScreenshot(session, join(outDir, "toast.png"), "BLINKER", background);
  await waitFor(async () => (await session.xWindow("BLINKER")) === undefined, "the toast to end");

  await session.screenshot(background);
  await session.activateTray();
  const settingsShot = await settledScreenshot(
    session, join(outDir, "settings.png"), "VELNO-Blinker — .+", background,
  );
  rmSync(background);

  console.log(`settings window: ${settingsShot}`);
  console.log(`test toast:      ${toastShot}`);
  if (!app.running) throw new Error(`the application ended early:\n${app.output}`);
} finally {
  await session.close();
}
