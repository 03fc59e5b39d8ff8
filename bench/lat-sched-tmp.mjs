// Latency of the real application in the end-to-end tests' private desktop
// (Xvfb, compositor, window manager, session bus, StatusNotifierWatcher), one
// fresh session and app per run. Prints one line per figure:
//   latency run=<n> label=blinker metric=<name> value=<ms> unit=ms
//
//   node bench/latency.mjs EXECUTABLE [RUNS]
//
// tray_registered_ms  spawn -> the watcher's StatusNotifierItemRegistered
//                     signal for our item (seen by a gdbus monitor started
//                     before the app; no polling load during start-up), then
//                     checked against RegisteredStatusNotifierItems
// toast_first_ms      Test item clicked (its toast is shown by the same
//                     notify::show_notification as the scheduler's toasts)
//                     -> the notify page's first contentful paint, read from
//                     the page's performance timeline after the toast left;
//                     the window and its web process do not exist before;
//                     toast_first_page_ms: up to the page's navigation start
// toast_2_ms, toast_3_ms  the second and third toast of the process (window
//                     hidden, web process warm): click -> a new toast element
//                     revealed in the page and two animation frames drawn
//                     (see ARM in toast.mjs); _reveal_ms: up to the reveal
// toast_scheduled_ms  a fixed-time reminder, its page made ready by the check
//                     before it is due: the scheduler's check that finds it
//                     due (on a multiple of 15 s of the wall clock) -> the
//                     toast revealed in the page and two frames drawn; run in
//                     a session of its own whose time zone puts the due
//                     minute half a minute after launch
// settings_shown_ms   second launch spawned -> the test hook lists the
//                     "settings" window as visible (polled; resolution about
//                     one dbus_call_ms)
// dbus_call_ms        one gdbus call's round trip (process start included):
//                     the click's own cost inside the toast figures
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fixedTime, zoneWithMinuteAhead } from "../tools/desktop-session/due-minute.js";
import { startSession, waitFor } from "../tools/desktop-session/session.js";
import { armReveal, click, firstContentfulPaint, nextReveal, testItem, toastWindow } from "./toast.mjs";

const [executable, runsArg = "5"] = process.argv.slice(2);
if (!executable) {
  console.error("usage: latency.mjs EXECUTABLE [RUNS]");
  process.exit(2);
}
const runs = Number(runsArg);
const SETTLE_MS = 3000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function emit(run, metric, value) {
  const v = value === undefined || value === null ? "NA" : value.toFixed(1);
  console.log(`latency run=${run} label=blinker metric=${metric} value=${v} unit=ms`);
}

/** Starts the app and resolves with the ms from spawn to its tray item's registration. */
async function launchToRegistered(session) {
  const monitor = session.spawn("gdbus monitor", "gdbus", [
    "monitor", "--session", "--dest", "org.kde.StatusNotifierWatcher",
  ]);
  await waitFor(() => monitor.output.includes("is owned by"), "the watcher monitor");
  let registeredAt;
  monitor.proc.stdout.on("data", (chunk) => {
    if (registeredAt === undefined && String(chunk).includes("StatusNotifierItemRegistered")) {
      registeredAt = performance.now();
    }
  });
  const start = performance.now();
  const app = session.launch(executable);
  await waitFor(() => {
    if (!app.running) throw new Error(`the app exited early:\n${app.output}`);
    return registeredAt !== undefined;
  }, "the tray item's registration");
  await session.trayItem();
  await monitor.stop();
  return registeredAt - start;
}

async function dbusCallMs(session) {
  const times = [];
  for (let i = 0; i < 5; i++) {
    const t = performance.now();
    await session.windows();
    times.push(performance.now() - t);
  }
  return times.sort((a, b) => a - b)[2];
}

/** ms from the click to the first toast's page load start and first contentful paint. */
async function firstToastMs(session, item) {
  const clicked = Date.now();
  await click(session, item);
  await toastWindow(session, true);
  await toastWindow(session, false);
  const { page, fcp } = await firstContentfulPaint(session);
  return { page: page - clicked, painted: fcp - clicked };
}

/** ms from the click to a later toast's reveal and to its second frame. */
async function laterToastMs(session, item) {
  await armReveal(session);
  const clicked = Date.now();
  await click(session, item);
  const { revealed, painted } = await nextReveal(session);
  if (!(await session.window("notify"))?.visible) throw new Error("toast painted but its window is hidden");
  await toastWindow(session, false);
  return { revealed: revealed - clicked, painted: painted - clicked };
}

async function settingsShownMs(session) {
  const start = performance.now();
  const second = session.launch(executable);
  // Back-to-back calls, no pause: the resolution is one call's round trip.
  while ((await session.window("settings").catch(() => undefined))?.visible !== true) {
    if (!second.running && (await second.exited).code !== 0) throw new Error(`second launch failed:\n${second.output}`);
    if (performance.now() - start > 60_000) throw new Error("no settings window");
  }
  const shown = performance.now() - start;
  await second.exited;
  return shown;
}

/** ms from the check that finds a fixed-time reminder due to its toast painted. */
async function scheduledToastMs() {
  const session = await startSession();
  try {
    // The check before the due one (at most 15 s before the minute) makes the page ready.
    const zone = zoneWithMinuteAhead(30_000);
    // It stays long enough for its two frames on a loaded machine.
    const reminder = fixedTime("bench-scheduled", zone.hhmm, "물 마실 시간이에요!", 30);
    mkdirSync(dirname(session.settingsFile), { recursive: true });
    writeFileSync(session.settingsFile, JSON.stringify({ language: "ko", reminders: [reminder] }));
    session.env.TZ = zone.tz;
    const app = session.launch(executable);
    await waitFor(async () => {
      if (!app.running) throw new Error(`the app exited early:\n${app.output}`);
      await armReveal(session);
      return true;
    }, "the toast page made ready before it is due");
    if (Date.now() >= zone.dueCheck) throw new Error("the toast page was not ready before the due check");
    // The wait for the reveal is one D-Bus call, which gives up after 25 s.
    await sleep(zone.dueCheck - 2000 - Date.now());
    await session.eval("notify", `const app = document.getElementById("app"); window.__t = {}; new MutationObserver(() => { if (app.firstElementChild && !window.__t.child) window.__t.child = Date.now(); const img = app.querySelector("img"); if (img && !window.__t.img) { window.__t.img = 1; img.addEventListener("load", () => window.__t.imgload = Date.now()); } }).observe(app, { childList: true, subtree: true }); window.__t.vis = document.visibilityState; document.addEventListener("visibilitychange", () => { window.__t.vischange = Date.now(); }); return true;`);
    const { painted, revealed } = await nextReveal(session);
    const t = await session.eval("notify", "return window.__t;");
    console.log(JSON.stringify({ vis: t.vis, vischange: t.vischange - zone.dueCheck, child: t.child - zone.dueCheck, imgload: t.imgload - zone.dueCheck, revealed: revealed - zone.dueCheck, painted: painted - zone.dueCheck }));
    return painted - zone.dueCheck;
  } finally {
    await session.close();
  }
}

/** One run in a fresh session: [metric, ms] pairs. */
async function measure() {
  const figures = [];
  const session = await startSession();
  try {
    mkdirSync(dirname(session.settingsFile), { recursive: true });
    copyFileSync(join(import.meta.dirname, "settings.json"), session.settingsFile);

    figures.push(["tray_registered_ms", await launchToRegistered(session)]);
    const item = await testItem(session);
    await sleep(SETTLE_MS);
    figures.push(["dbus_call_ms", await dbusCallMs(session)]);

    const first = await firstToastMs(session, item);
    figures.push(["toast_first_ms", first.painted], ["toast_first_page_ms", first.page]);
    await sleep(SETTLE_MS);
    for (const n of [2, 3]) {
      const later = await laterToastMs(session, item);
      figures.push([`toast_${n}_ms`, later.painted], [`toast_${n}_reveal_ms`, later.revealed]);
      await sleep(SETTLE_MS);
    }

    figures.push(["settings_shown_ms", await settingsShownMs(session)]);
  } finally {
    await session.close();
  }
  figures.push(["toast_scheduled_ms", await scheduledToastMs()]);
  return figures;
}

// A run that fails (e.g. a session that does not come up on a busy machine)
// is tried once more; only whole runs are reported.
console.log("scheduled", await scheduledToastMs()); process.exit(0);
for (let run = 1; run <= runs; run++) {
  for (let attempt = 1; attempt <= 2; attempt++) {
    try {
      for (const [metric, value] of await measure()) emit(run, metric, value);
      break;
    } catch (error) {
      console.error(`latency: run ${run}, attempt ${attempt} failed: ${error.message}`);
      if (attempt === 2) process.exitCode = 1;
    }
  }
}
