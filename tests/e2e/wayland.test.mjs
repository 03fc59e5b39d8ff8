// The application on a Wayland compositor with no X server (a headless sway,
// tools/desktop-session/sway-session.js): it runs natively, its toast is an
// overlay surface above every window rather than a window sway manages, a
// full-screen Wayland window holds a due toast until it leaves, and the
// seat's idle time (the compositor's, the only one there is) holds a fixed
// time until typed input comes.
//
// Each test has a session of its own and launches the app in a time zone
// whose minute starts a chosen moment ahead (tools/desktop-session/due-minute.js);
// stand-in desktop services tell when the app has checked.

import assert from "node:assert/strict";
import { join } from "node:path";
import { describe, test } from "node:test";

import { colourDistance, pixel, rgb } from "./desktop.js";
import { anyToast, DesktopServices, launchWith, toastOnShow } from "./presence.js";
import { CHECK_MS, fixedTime, zoneWithMinuteAhead } from "../../tools/desktop-session/due-minute.js";
import { PYTHON, waitFor } from "../../tools/desktop-session/session.js";
import { OUTPUT, startSwaySession } from "../../tools/desktop-session/sway-session.js";

const BACKGROUND = "#336699"; // the output's, in sway-session.js
const TRAY_TEST = [2, 0];
/** A toast held until a release shows within a check or two of it; this deadline only ends a hang. */
const SHOWS_WITHIN_MS = 60_000;

/** A plain GTK window of another program, native on Wayland, titled `title`. */
const OTHER_WINDOW = `
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title=sys.argv[1]); w.set_default_size(320, 240); w.show_all()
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
});
