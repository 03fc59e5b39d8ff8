// The toast as a person meets it, in the real application: a fixed-time
// reminder comes up within its minute over the window being worked in,
// stays above it without taking the keyboard, lets that window show through
// its transparent pixels and goes when clicked; the tray's Test item shows the
// first reminder; a dimmed reminder covers the whole screen. Once the toast's
// web processes have been released, the next toast still comes up the same.

import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";

import {
  activeWindow,
  clickAt,
  clickElement,
  colourDistance,
  evalPage,
  openPlainWindow,
  pixel,
  rgb,
  screenshotPath,
  settledScreenshot,
  stackingOrder,
  xdotool,
  xWindowIds,
} from "./desktop.js";
import { zoneWithMinuteAhead } from "../../tools/desktop-session/due-minute.js";
import { SHADOW_ROOM } from "../../web/theme/constants.js";
import { liveProcesses, processName, SCREEN, startSession, waitFor } from "../../tools/desktop-session/session.js";

const TOAST_PICTURE = resolve(import.meta.dirname, "../../web/memo-bg.png");
// The Test submenu's first reminder, in either language: open, pause, test ▸, quit.
const TRAY_TEST = [2, 0];
const BACKDROP = { title: "backdrop", colour: "#d8e4ee", x: 140, y: 50, width: 1000, height: 700 };
const TOAST_TITLE = "^BLINKER$";
const MINUTE_MS = 60_000;

/**
 * The text of the toast on screen, once its window is on the screen (not only
 * mapped: a toast window is mapped unseen, and lets clicks through, until its
 * page has drawn), its page has laid out and revealed the toast and the window
 * has taken the size the page asked for: the whole screen for a dimmed toast,
 * else the picture's box and the room for its shadow (the message of these
 * reminders lies inside the picture). Undefined until then.
 */
async function shownText(session) {
  const win = await session.xWindow("BLINKER");
  if (!win || !(await session.window("notify"))?.visible) return undefined;
  const page = await evalPage(
    session,
    "notify",
    `const app = document.getElementById("app");
     const img = document.querySelector(".toast-img");
     if (app.style.visibility !== "visible" || !img || !(img.naturalWidth > 0)) return null;
     return {
       overlay: document.body.classList.contains("overlay"),
       width: img.offsetWidth,
       height: img.offsetHeight,
       text: document.querySelector(".toast-pill span")?.textContent ?? "",
     };`,
  );
  const size = page?.overlay
    ? SCREEN
    : page && {
        width: page.width + SHADOW_ROOM.left + SHADOW_ROOM.right,
        height: page.height + SHADOW_ROOM.top + SHADOW_ROOM.bottom,
      };
  return page && win.width === size.width && win.height === size.height ? page.text : undefined;
}

/** A window's box with a margin of the screen around it, for a screenshot. */
const around = (win, margin = 30) => ({
  x: win.x - margin,
  y: win.y - margin,
  width: win.width + 2 * margin,
  height: win.height + 2 * margin,
});

/** Empties the reused toast page, so that only a new toast can show text again. */
const forgetToast = (session) =>
  evalPage(session, "notify", `document.getElementById("app").replaceChildren(); return true;`);

/** Clicks the toast on screen (low on the bread, away from its message) and waits until it is gone. */
async function dismissToast(session, x, y) {
  await clickAt(session, x, y);
  await waitFor(async () => (await xWindowIds(session, TOAST_TITLE)).length === 0, "the toast to go");
}

describe("the toast window", () => {
  let session;
  let backdrop;
  let due;
  const reminders = [
    { name: "물 마시기", kind: "daily", times: [], weekdays: [], message: "물 마실 시간이에요!", durationSeconds: 0 },
    {
      name: "눈 쉬기",
      kind: "daily",
      times: [],
      weekdays: [],
      message: "잠깐 눈을 감아요",
      durationSeconds: 0,
      dim: true,
    },
  ];

  before(async () => {
    session = await startSession();
    backdrop = await openPlainWindow(session, BACKDROP);
    // The minute starts 10 s after launch: the first tick comes 15 s after
    // start-up, and three more ticks fall inside the minute.
    due = zoneWithMinuteAhead(10_000);
    reminders[0].times = [due.hhmm];
    const folder = join(session.configHome, "VELNO-Blinker");
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "settings.json"), JSON.stringify({ reminders }));
    session.env.TZ = due.tz;
    await session.launchAndWait();
  });

  after(async () => {
    await session?.close();
  });

  test("a fixed-time reminder for the coming minute appears within that minute", async () => {
    const seenAt = await waitFor(
      async () => (await xWindowIds(session, TOAST_TITLE)).length > 0 && Date.now(),
      "the toast window to map",
      due.minuteStart + MINUTE_MS + 20_000 - Date.now(),
    );
    assert.ok(seenAt >= due.minuteStart, `shown ${due.minuteStart - seenAt} ms before its minute`);
    const late = seenAt - (due.minuteStart + MINUTE_MS);
    assert.ok(late < 0, `shown ${late} ms after its minute`);
    assert.equal(await waitFor(() => shownText(session), "the toast page to draw"), reminders[0].message);
  });

  test("the toast stays above the window in use and leaves it the keyboard", async () => {
    const [toast] = await xWindowIds(session, TOAST_TITLE);
    assert.equal(await activeWindow(session), backdrop, "the toast took the focus");
    const state = await session.window("notify");
    assert.deepEqual([state.visible, state.above, state.focused], [true, true, false]);
    // The person goes on working: their window is activated and raised.
    await xdotool(session, "windowactivate", "--sync", String(backdrop));
    await xdotool(session, "windowraise", String(backdrop));
    const stack = await stackingOrder(session);
    assert.ok(stack.indexOf(toast) > stack.indexOf(backdrop), `stacking ${stack}`);
    assert.equal(await activeWindow(session), backdrop);
    assert.equal((await session.window("notify")).focused, false);
  });

  test("the toast's transparent pixels show the window behind it", async () => {
    // A pixel the picture leaves fully transparent (its top-left corner) and one of the crust.
    const clear = [75, 75];
    const crust = [230, 1000];
    assert.equal((await pixel(TOAST_PICTURE, ...clear))[3], 0);
    assert.equal((await pixel(TOAST_PICTURE, ...crust))[3], 255);
    // The toast slides in; on a loaded machine its entrance may still run, and
    // the picture's box is only where it stays once it has ended.
    await waitFor(
      () => evalPage(session, "notify", `return document.getAnimations().every((a) => a.playState === "finished");`),
      "the toast's entrance to end",
    );
    const img = await evalPage(
      session,
      "notify",
      `const i = document.querySelector(".toast-img"); const r = i.getBoundingClientRect();
       return { left: r.left, top: r.top, width: r.width, height: r.height, natural: i.naturalWidth };`,
    );
    const win = await session.xWindow("BLINKER");
    const onScreen = ([px, py]) => [
      Math.round(win.x + img.left + (px / img.natural) * img.width),
      Math.round(win.y + img.top + (py / img.natural) * img.height),
    ];
    const shot = join(session.dir, "transparency.png");
    // The compositor shows a page's frames a moment after the page drew them: a screenshot
    // may still hold one from the entrance, with the crust passing the clear corner.
    let seen;
    await waitFor(async () => {
      await session.screenshot(shot);
      seen = { crust: await pixel(shot, ...onScreen(crust)), clear: await pixel(shot, ...onScreen(clear)) };
      return (
        colourDistance(seen.crust, rgb(BACKDROP.colour)) > 40 && colourDistance(seen.clear, rgb(BACKDROP.colour)) <= 2
      );
    }, "the crust on screen and the window behind in the clear corner").catch((error) => {
      throw new Error(`${error.message}; last seen: ${JSON.stringify(seen)}`);
    });

    // As a toast is met: the pointer elsewhere, its snooze control hidden.
    await xdotool(session, "mousemove", "--sync", "5", "5");
    await settledScreenshot(session, screenshotPath("toast-ko.png"), around(win), "notify");
  });

  test("the room around the toast for its shadow lets the pointer through to the window below", async () => {
    const win = await session.xWindow("BLINKER");
    // The X server's own answer: the top-level window (as the window manager framed it) that
    // would take a click at each point.
    const under = async (x, y) => {
      await xdotool(session, "mousemove", "--sync", String(Math.round(x)), String(Math.round(y)));
      return (await xdotool(session, "getmouselocation", "--shell")).match(/^WINDOW=(\d+)$/m)[1];
    };
    const middle = win.y + win.height / 2;
    // Beside the toast: the backdrop window.
    const below = await under(win.x - 40, middle);
    assert.notEqual(await under(win.x + SHADOW_ROOM.left + 10, middle), below, "on the picture");
    for (const [x, y] of [
      [win.x + SHADOW_ROOM.left / 2, middle],
      [win.x + win.width - SHADOW_ROOM.right / 2, middle],
      [win.x + win.width / 2, win.y + win.height - SHADOW_ROOM.bottom / 2],
    ]) {
      assert.equal(await under(x, y), below, `at ${x - win.x}, ${y - win.y} in the window`);
    }
    await xdotool(session, "mousemove", "--sync", "5", "5");
  });

  test("a click on the toast hides it and leaves the keyboard where it was", async () => {
    const win = await session.xWindow("BLINKER");
    await dismissToast(session, win.x + win.width / 2, win.y + win.height * 0.8);
    assert.equal((await session.window("notify")).visible, false);
    assert.equal(await activeWindow(session), backdrop);
  });

  test("the tray's Test item shows the first reminder's toast", async () => {
    await forgetToast(session);
    await session.clickTrayMenu(TRAY_TEST);
    assert.equal(await waitFor(() => shownText(session), "the test toast"), reminders[0].message);
    assert.equal((await session.window("notify")).focused, false);
    assert.equal(await activeWindow(session), backdrop);
    const win = await session.xWindow("BLINKER");
    await dismissToast(session, win.x + win.width / 2, win.y + win.height * 0.8);
  });

  test("a dimmed reminder's toast covers the whole screen", async () => {
    // Its preview, from the reminder editor in the settings window.
    await session.openSettingsBySecondLaunch();
    await waitFor(
      () => evalPage(session, "settings", `return document.querySelectorAll(".rmain").length === 2;`),
      "the reminder list",
    );
    await clickElement(session, "settings", ".rmain", 1);
    await waitFor(
      () => evalPage(session, "settings", `return document.getElementById("f-preview") !== null;`),
      "the editor",
    );
    await forgetToast(session);
    await clickElement(session, "settings", "#f-preview");

    assert.equal(await waitFor(() => shownText(session), "the dimmed toast"), reminders[1].message);
    assert.deepEqual(await session.xWindow("BLINKER"), { x: 0, y: 0, ...SCREEN });
    const state = await session.window("notify");
    assert.deepEqual([state.visible, state.above, state.focused], [true, true, false]);
    // The backdrop window shows through darkened, in the corner far from the toast.
    const shot = join(session.dir, "dimmed.png");
    await waitFor(async () => {
      await session.screenshot(shot);
      const seen = await pixel(shot, BACKDROP.x + 40, BACKDROP.y + BACKDROP.height - 40);
      return seen.every((v, i) => v < rgb(BACKDROP.colour)[i] - 30);
    }, "the dimmed backdrop on screen");

    await dismissToast(session, 40, 40);
  });

  test("the Test item follows the first reminder as last saved", async () => {
    const message = "Time for a glass of water!";
    await evalPage(
      session,
      "settings",
      `const shell = window.__BLINKER__;
       const s = await shell.invoke("get_settings");
       s.language = "en";
       s.reminders[0].message = ${JSON.stringify(message)};
       await shell.invoke("save_settings", { settings: s });
       return true;`,
    );
    // The settings window goes; the toast comes up over the window in use.
    await clickElement(session, "settings", "#f-cancel");
    await clickElement(session, "settings", "#win-close");
    await waitFor(async () => (await session.window("settings")) === undefined, "the settings window to close");
    await forgetToast(session);
    await session.clickTrayMenu(TRAY_TEST);
    assert.equal(await waitFor(() => shownText(session), "the test toast"), message);
    const win = await session.xWindow("BLINKER");
    await settledScreenshot(session, screenshotPath("toast-en.png"), around(win), "notify");
    await dismissToast(session, win.x + win.width / 2, win.y + win.height * 0.8);
  });

  test("a toast stays while the pointer rests on it and leaves a moment after the pointer goes", async () => {
    // Long enough that the pointer is on the toast well before its time is up, on a loaded machine too.
    const seconds = 6;
    await evalPage(
      session,
      "notify",
      `const shell = window.__BLINKER__;
       const s = await shell.invoke("get_settings");
       s.reminders[0].durationSeconds = ${seconds};
       await shell.invoke("save_settings", { settings: s });
       return true;`,
    );
    await forgetToast(session);
    await session.clickTrayMenu(TRAY_TEST);
    await waitFor(() => shownText(session), "the test toast");
    const shownAt = Date.now();
    const win = await session.xWindow("BLINKER");
    const [x, y] = [Math.round(win.x + win.width / 2), Math.round(win.y + win.height * 0.8)];
    // Two moves the page sees one after the other: moves that arrive together may come to it as
    // one, which would look like a pointer resting where the toast came up.
    await evalPage(
      session,
      "notify",
      `document.addEventListener("pointermove", (e) => { window.__pointer = [e.screenX, e.screenY]; });
       return true;`,
    );
    for (const [px, py] of [
      [x + 4, y + 4],
      [x, y],
    ]) {
      await xdotool(session, "mousemove", "--sync", String(px), String(py));
      await waitFor(
        () => evalPage(session, "notify", `return JSON.stringify(window.__pointer) === "[${px},${py}]";`),
        `the page to see the pointer at ${px},${py}`,
      );
    }
    assert.ok(Date.now() - shownAt < seconds * 1000, "the pointer came after the toast's time was up");
    // Well past its own time, the toast is still there under the pointer.
    await new Promise((done) => setTimeout(done, 2 * seconds * 1000));
    assert.equal((await xWindowIds(session, TOAST_TITLE)).length, 1, "the toast left under the pointer");
    await xdotool(session, "mousemove", "--sync", "5", "5");
    await waitFor(async () => (await xWindowIds(session, TOAST_TITLE)).length === 0, "the toast to go");
  });
});

describe("the toast after the web processes were released", () => {
  let session;
  let app;

  before(async () => {
    session = await startSession();
    // Released one second after the last window hid, instead of a minute.
    session.env.BLINKER_RELEASE_SECONDS = "1";
    app = await session.launchAndWait();
  });

  after(async () => {
    await session?.close();
  });

  /** Names of the app's processes other than itself. */
  const helpers = () =>
    liveProcesses(app.proc.pid)
      .filter((pid) => pid !== app.proc.pid)
      .map(processName);

  test("a tray that never showed a window has no web processes", () => {
    assert.deepEqual(helpers(), []);
  });

  test("a dismissed toast gives its web processes back, and the next toast shows as before", async () => {
    await session.clickTrayMenu(TRAY_TEST);
    assert.equal(await waitFor(() => shownText(session), "the first toast"), "물 마실 시간이에요!");
    assert.ok(
      helpers().some((name) => name.startsWith("WebKitWebProces")),
      helpers().join(),
    );
    let win = await session.xWindow("BLINKER");
    await dismissToast(session, win.x + win.width / 2, win.y + win.height * 0.8);

    await waitFor(async () => (await session.windows()).length === 0, "the hidden toast window to go");
    await waitFor(() => helpers().length === 0, "the web processes to end");

    await session.clickTrayMenu(TRAY_TEST);
    assert.equal(await waitFor(() => shownText(session), "the next toast"), "물 마실 시간이에요!");
    win = await session.xWindow("BLINKER");
    const state = await session.window("notify");
    assert.deepEqual([state.visible, state.above, state.focused], [true, true, false]);
    await dismissToast(session, win.x + win.width / 2, win.y + win.height * 0.8);
  });
});
