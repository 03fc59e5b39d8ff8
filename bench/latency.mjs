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
//                     (see ARM in toast.mjs); _reveal_ms: up to the reveal;
//                     _shown_ms: up to the test hook listing the window as
//                     visible (on the screen, no longer waiting unseen)
// toast_scheduled_ms  a fixed-time reminder, its page made ready by the check
//                     before it is due: the scheduler's check that finds it
//                     due (on a multiple of 15 s of the wall clock) -> the
//                     toast revealed in the page and two frames drawn; run in
//                     a session of its own whose time zone puts the due
//                     minute half a minute after launch; _shown_ms: up to its
//                     window visible
// settings_shown_ms   second launch spawned -> the test hook lists the
//                     "settings" window as visible (polled; resolution about
//                     one dbus_call_ms); the view host still runs from the
//                     toasts
// settings_click_cold_ms  in a session of its own, no view host running: the
//                     tray icon's Activate sent -> the settings window
//                     visible (it is seen only once its page has drawn its
//                     content)
// settings_click_warm_ms  the settings window closed from its page, the view
//                     host still running: Activate -> visible again
// settings_menu_cold_ms   the view host released, the tray menu opened (the
//                     host starts) and its Settings item clicked MENU_DELAY_MS
//                     later, as a person does: the click -> visible
// dbus_call_ms        one gdbus call's round trip (process start included):
//                     the click's own cost inside the toast figures
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fixedTime, zoneWithMinuteAhead } from "../tools/desktop-session/due-minute.js";
import { startSession, viewHosts, waitFor } from "../tools/desktop-session/session.js";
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

/** Date.now() once the toast window is visible (on the screen, no longer waiting unseen). */
async function toastShownAt(session) {
  // Back-to-back calls: the resolution is one call's round trip.
  const deadline = Date.now() + 10_000;
  while ((await session.window("notify"))?.visible !== true) {
    if (Date.now() > deadline) throw new Error("toast painted but its window stays hidden");
  }
  return Date.now();
}

/** ms from the click to a later toast's reveal, to its second frame and to its window shown. */
async function laterToastMs(session, item) {
  await armReveal(session);
  const clicked = Date.now();
  await click(session, item);
  const { revealed, painted } = await nextReveal(session);
  const shown = await toastShownAt(session);
  await toastWindow(session, false);
  return { revealed: revealed - clicked, painted: painted - clicked, shown: shown - clicked };
}

/** ms from `start` (performance.now()) until the settings window is visible; `check` throws on a failure. */
async function settingsVisibleAfter(session, start, check = () => {}) {
  // Back-to-back calls, no pause: the resolution is one call's round trip.
  while ((await session.window("settings").catch(() => undefined))?.visible !== true) {
    await check();
    if (performance.now() - start > 60_000) throw new Error("no settings window");
  }
  return performance.now() - start;
}

async function settingsShownMs(session) {
  const start = performance.now();
  const second = session.launch(executable);
  const shown = await settingsVisibleAfter(session, start, async () => {
    if (!second.running && (await second.exited).code !== 0) throw new Error(`second launch failed:\n${second.output}`);
  });
  await second.exited;
  return shown;
}

/** Closes the settings window from its page, as its close button does. */
async function closeSettings(session) {
  await session.eval("settings", "setTimeout(() => window.__BLINKER__.currentWindow().close(), 0); return true;");
  await waitFor(async () => (await session.window("settings")) === undefined, "the settings window to close");
}

async function activateMs(session) {
  const start = performance.now();
  await session.activateTray();
  return settingsVisibleAfter(session, start);
}

// How long after the menu opens a person clicks its first item, about.
const MENU_DELAY_MS = 400;

async function menuSettingsMs(session) {
  await session.openTrayMenu();
  await sleep(MENU_DELAY_MS);
  const items = await session.trayMenu();
  const start = performance.now();
  await session.trayCall(items[0].menu, "com.canonical.dbusmenu.Event", String(items[0].id), "clicked", "<int32 0>", "0");
  return settingsVisibleAfter(session, start);
}

/** The settings window opened from the tray: cold, warm, and from the menu with a released host. */
async function settingsFromTrayMs() {
  const session = await startSession();
  session.env.BLINKER_RELEASE_SECONDS = "2";
  try {
    mkdirSync(dirname(session.settingsFile), { recursive: true });
    copyFileSync(join(import.meta.dirname, "settings.json"), session.settingsFile);
    const app = session.launch(executable);
    await session.trayItem();
    await sleep(SETTLE_MS);
    const released = async () => {
      await waitFor(() => viewHosts(app).length === 0, "the view host's release");
      await sleep(500);
    };
    await released();
    const cold = await activateMs(session);
    await closeSettings(session);
    await sleep(500);
    if (viewHosts(app).length === 0) throw new Error("the view host went before the warm click");
    const warm = await activateMs(session);
    await closeSettings(session);
    await released();
    const menu = await menuSettingsMs(session);
    return [["settings_click_cold_ms", cold], ["settings_click_warm_ms", warm], ["settings_menu_cold_ms", menu]];
  } finally {
    await session.close();
  }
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
    const { painted } = await nextReveal(session);
    const shown = await toastShownAt(session);
    return { painted: painted - zone.dueCheck, shown: shown - zone.dueCheck };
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
      figures.push(
        [`toast_${n}_ms`, later.painted],
        [`toast_${n}_reveal_ms`, later.revealed],
        [`toast_${n}_shown_ms`, later.shown],
      );
      await sleep(SETTLE_MS);
    }

    figures.push(["settings_shown_ms", await settingsShownMs(session)]);
  } finally {
    await session.close();
  }
  const scheduled = await scheduledToastMs();
  figures.push(["toast_scheduled_ms", scheduled.painted], ["toast_scheduled_shown_ms", scheduled.shown]);
  figures.push(...(await settingsFromTrayMs()));
  return figures;
}

// A run that fails (e.g. a session that does not come up on a busy machine)
// is tried once more; only whole runs are reported.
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
