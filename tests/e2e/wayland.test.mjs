// The application on a Wayland compositor with no X server (a headless sway,
// tools/desktop-session/sway-session.js): it runs natively, its toast is an
// overlay surface above every window rather than a window sway manages, a
// full-screen Wayland window holds a due toast until it leaves, and the
// seat's idle time (the compositor's, the only one there is) holds a fixed
// time until typed input comes, and the layout editor, an overlay too, takes
// a drag from the seat's pointer.
//
// Each test has a session of its own and launches the app in a time zone
// whose minute starts a chosen moment ahead (tools/desktop-session/due-minute.js);
// stand-in desktop services tell when the app has checked.

import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { describe, test } from "node:test";

import { colourDistance, elementBox, evalPage, layoutEditorToast, pixel, rgb } from "./desktop.js";
import { anyToast, DesktopServices, launchWith, toastOnShow } from "./presence.js";
import { CHECK_MS, fixedTime, zoneWithMinuteAhead } from "../../tools/desktop-session/due-minute.js";
import { EXECUTABLE, PYTHON, waitFor } from "../../tools/desktop-session/session.js";
import { SHADOW_ROOM } from "../../web/theme/constants.js";
import { OUTPUT, startSwaySession } from "../../tools/desktop-session/sway-session.js";

const BACKGROUND = "#336699"; // the output's, in sway-session.js
const TRAY_TEST = [2, 0];
/** A toast held until a release shows within a check or two of it; this deadline only ends a hang. */
const SHOWS_WITHIN_MS = 60_000;

/** The seat has no pointer of its own: tests/native/virtual_pointer.cpp gives it one. */
const VIRTUAL_POINTER = join(dirname(EXECUTABLE), "../tests/native/virtual_pointer");

/** A plain GTK window of another program, native on Wayland, titled `title`. */
const OTHER_WINDOW = `
import sys, gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk
w = Gtk.Window(title=sys.argv[1]); w.set_default_size(320, 240)
w.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)
w.connect("button-press-event", lambda *_: print("pressed", flush=True))
w.show_all()
print("shown", flush=True); Gtk.main()`;

async function inSession(body) {
  const session = await startSwaySession();
  session.env.BLINKER_RELEASE_SECONDS = "600";
  try {
    await body(session, await DesktopServices.start(session));
  } finally {
    await session.close();
  }
}

async function openOtherWindow(session, title) {
  const child = session.spawn(title, PYTHON, ["-c", OTHER_WINDOW, title]);
  await waitFor(() => {
    if (!child.running) throw new Error(`${title} ended:\n${child.output}`);
    return child.output.includes("shown\n");
  }, title);
  await waitFor(async () => (await session.views()).some((v) => v.name === title), `${title} managed by sway`);
  return child;
}

/**
 * A pointer on the seat: `send("move X Y" | "press" | "release")` resolves
 * once the compositor has handled it.
 */
async function seatPointer(session) {
  const child = session.spawn(
    "pointer",
    VIRTUAL_POINTER,
    [String(OUTPUT.width), String(OUTPUT.height)],
    ["pipe", "pipe", "pipe"],
  );
  let answered = 0;
  return async (command) => {
    child.proc.stdin.write(`${command}\n`);
    answered += 1;
    const expected = answered;
    await waitFor(() => {
      if (!child.running) throw new Error(`the virtual pointer ended:\n${child.output}`);
      return child.output.split("ok\n").length - 1 >= expected;
    }, `the pointer's ${command}`);
  };
}

/** Clicks `selector` in the page of window `label` through the page (the seat has no pointer yet). */
function pressInPage(session, label, selector) {
  return evalPage(session, label, `document.querySelector(${JSON.stringify(selector)}).click(); return true;`);
}

async function setFullscreen(session, title, on) {
  await session.swaymsg(`[title="^${title}$"]`, "fullscreen", on ? "enable" : "disable");
  await waitFor(
    async () => (await session.views()).find((v) => v.name === title)?.fullscreen_mode === (on ? 1 : 0),
    `${title} ${on ? "full screen" : "back from full screen"}`,
  );
}

describe("on Wayland: headless sway, no X server", { concurrency: 3 }, () => {
  test("the Test toast is an overlay sway does not manage, drawn where the layout puts it", () =>
    inSession(async (session) => {
      const zone = zoneWithMinuteAhead(600_000);
      await launchWith(session, zone, {
        reminders: [{ ...fixedTime("water", "03:00", "overlay", 0), posX: 0.5, posY: 0.5 }],
      });
      await session.clickTrayMenu(TRAY_TEST);
      assert.equal(await waitFor(() => toastOnShow(session), "the test toast"), "overlay");
      assert.deepEqual(
        (await session.views()).map((v) => v.app_id ?? v.name),
        [],
        "the toast is a window sway manages",
      );
      // On screen at the middle of the output, with the output's background around it.
      const shot = join(session.dir, "toast.png");
      await waitFor(async () => {
        await session.screenshot(shot);
        return colourDistance(await pixel(shot, OUTPUT.width / 2, OUTPUT.height / 2 + 60), rgb(BACKGROUND)) > 60;
      }, "the toast in a screenshot");
      for (const [x, y] of [
        [5, 5],
        [OUTPUT.width - 5, OUTPUT.height - 5],
        [OUTPUT.width / 2, 100],
      ]) {
        assert.ok(colourDistance(await pixel(shot, x, y), rgb(BACKGROUND)) <= 2, `the toast reaches ${x},${y}`);
      }
    }));

  test("a click in the room around the toast for its shadow reaches the window below; one on it takes it away", () =>
    inSession(async (session) => {
      const zone = zoneWithMinuteAhead(600_000);
      await launchWith(session, zone, {
        reminders: [{ ...fixedTime("water", "03:00", "through", 0), posX: 0.5, posY: 0.5 }],
      });
      const below = await openOtherWindow(session, "below");
      await session.clickTrayMenu(TRAY_TEST);
      assert.equal(await waitFor(() => toastOnShow(session), "the test toast"), "through");
      await evalPage(
        session,
        "notify",
        `addEventListener("pointerdown", () => { window.__presses = (window.__presses ?? 0) + 1; }); return true;`,
      );
      // Where the layout put the picture: its middle on the middle of the work area (the
      // overlay's own place is the compositor's, which the app is not told).
      const area = await evalPage(
        session,
        "notify",
        `return await window.__BLINKER__.invoke("toast_area", { label: "notify" });`,
      );
      const size = await elementBox(session, "notify", ".toast-img");
      const picture = { cx: Math.round(area.x + area.w / 2), cy: Math.round(area.y + area.h / 2) };
      const room = { x: Math.round(picture.cx - size.width / 2 - SHADOW_ROOM.left / 2), y: picture.cy };
      const pointer = await seatPointer(session);
      // A pointer new to the seat is taken up by a moment's motion: pressed until the window sees it.
      await waitFor(async () => {
        await pointer(`move ${room.x + 1} ${room.y}`);
        await pointer(`move ${room.x} ${room.y}`);
        await pointer("press");
        await pointer("release");
        return below.output.includes("pressed\n");
      }, "the press to reach the window below");
      assert.equal(await evalPage(session, "notify", "return window.__presses ?? 0;"), 0);
      assert.equal(await toastOnShow(session), "through");

      await pointer(`move ${picture.cx} ${picture.cy}`);
      await pointer("press");
      await pointer("release");
      await waitFor(async () => !(await anyToast(session)), "the toast to go");
    }));

  test("a full-screen Wayland window holds the due toast, which shows when it leaves full screen", () =>
    inSession(async (session, services) => {
      await openOtherWindow(session, "video");
      await setFullscreen(session, "video", true);
      const zone = zoneWithMinuteAhead(25_000);
      const message = "held by a full-screen video";
      await launchWith(session, zone, { idlePause: false, reminders: [fixedTime("held", zone.hhmm, message, 2)] });
      await services.checkAt(zone.dueCheck + CHECK_MS);
      assert.ok(!(await anyToast(session)), "a toast showed over the full-screen window");

      await setFullscreen(session, "video", false);
      assert.equal(await waitFor(() => toastOnShow(session), "the held toast", SHOWS_WITHIN_MS), message);
    }));

  test("the seat's idle time holds a fixed time; typed input brings it", () =>
    inSession(async (session, services) => {
      // No input since the session started; the compositor's minute runs out
      // well before the due check.
      const zone = zoneWithMinuteAhead(105_000);
      const message = "held while nobody was there";
      await launchWith(session, zone, {
        idlePause: true,
        idleMinutes: 1,
        reminders: [fixedTime("away", zone.hhmm, message, 2)],
      });
      await services.checkAt(zone.dueCheck + CHECK_MS);
      assert.ok(!(await anyToast(session)), "a toast showed while nobody was there");

      await session.type("x");
      assert.equal(await waitFor(() => toastOnShow(session), "the held toast", SHOWS_WITHIN_MS), message);
    }));

  test("the layout editor is an overlay that takes a drag from the seat's pointer", () =>
    inSession(async (session) => {
      const zone = zoneWithMinuteAhead(600_000);
      await launchWith(session, zone, {
        reminders: [{ ...fixedTime("water", "03:00", "dragged", 0), posX: 0.3, posY: 0.3 }],
      });
      await session.openSettingsBySecondLaunch();
      await waitFor(
        () => evalPage(session, "settings", `return document.querySelector(".rmain") !== null;`),
        "the list",
      );
      await pressInPage(session, "settings", ".rmain");
      await waitFor(
        () => evalPage(session, "settings", `return document.querySelector("#f-layout") !== null;`),
        "the editor",
      );
      await pressInPage(session, "settings", "#f-layout");
      await layoutEditorToast(session);
      const views = (await session.views()).map((v) => v.app_id ?? v.name);
      assert.equal(views.length, 1, `only the settings window is a window sway manages: ${views}`);

      const before = await elementBox(session, "posedit", "#pe-toast");
      // The editor's picture reaches the screen a moment after its page has it (the point
      // beside its middle, over the bare output, is the one the checks below read).
      const beforeShot = join(session.dir, "before-drag.png");
      await waitFor(async () => {
        await session.screenshot(beforeShot);
        return colourDistance(await pixel(beforeShot, before.cx - 60, before.cy), rgb(BACKGROUND)) > 60;
      }, "the layout editor on screen");
      const pointer = await seatPointer(session);
      const [dx, dy] = [600, 120]; // to the right of the settings window, on the bare output
      // Held by the picture above the message pill (which has a drag of its own).
      const grip = { x: before.cx, y: Math.round(before.y + before.height * 0.2) };
      // A pointer new to the seat reaches the page once GTK has taken it up: moved until the page sees it.
      await evalPage(
        session,
        "posedit",
        `addEventListener("mousemove", (e) => { window.__pointerAt = [e.clientX, e.clientY]; }); return true;`,
      );
      await waitFor(async () => {
        await pointer(`move ${grip.x + 1} ${grip.y}`);
        await pointer(`move ${grip.x} ${grip.y}`);
        const at = await evalPage(session, "posedit", "return window.__pointerAt ?? null;");
        return at?.[0] === grip.x && at?.[1] === grip.y;
      }, "the page to see the pointer");
      await pointer("press");
      for (let step = 1; step <= 8; step += 1) {
        await pointer(`move ${grip.x + (dx * step) / 8} ${grip.y + (dy * step) / 8}`);
      }
      // The page has the input a moment after the compositor: the button is
      // let go once the toast has followed the last move, as a hand waits to see it.
      // The toast's middle follows the pointer.
      const moved = (box) => Math.abs(box.cx - grip.x - dx) <= 2 && Math.abs(box.cy - grip.y - dy) <= 2;
      let after = before;
      await waitFor(
        async () => moved((after = await elementBox(session, "posedit", "#pe-toast"))),
        "the drag",
        20_000,
      ).catch(() => assert.fail(`the toast moved from ${before.x},${before.y} to ${after.x},${after.y}`));
      await pointer("release");
      assert.ok(moved(await elementBox(session, "posedit", "#pe-toast")), "the toast left its place on release");
      // On screen, once drawn: the picture where the toast went and gone from where it was
      // (beside the middle, where the pointer is drawn).
      const changed = async (shot, box) =>
        colourDistance(await pixel(beforeShot, box.cx - 60, box.cy), await pixel(shot, box.cx - 60, box.cy)) > 40;
      await waitFor(async () => {
        const shot = await session.screenshot(join(session.dir, "after-drag.png"));
        return (await changed(shot, after)) && (await changed(shot, before));
      }, "the toast drawn at its new place only");
    }));
});
