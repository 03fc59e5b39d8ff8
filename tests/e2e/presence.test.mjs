// Reminders and the person at the desk, in the real application: toasts due
// together show one after another; nothing shows while nobody is there (no
// input for idleMinutes, by the X server's count, which on X11 wins over the
// desktop's idle monitor) and the held reminder shows on the return; a
// full-screen window or do-not-disturb holds toasts until it ends.
//
// Each test has a session of its own (the X server's idle time is per
// session) and launches the app in a time zone whose minute starts a chosen
// moment ahead, with a fixed-time reminder for that minute. The tests run side
// by side: most of their time is spent waiting for the scheduler's checks.
// Stand-in desktop services on the session bus are read at the checks that
// need presence (a toast due, the person away or busy, or possibly away by
// the next check), which tells when the app has checked: "nothing showed" is
// asserted once the check after the due one has been made.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { describe, test } from "node:test";
import { promisify } from "node:util";

import { clickAt, evalPage, xWindowIds } from "./desktop.js";
import { CHECK_MS, fixedTime, zoneWithMinuteAhead } from "../../tools/desktop-session/due-minute.js";
import {
  anyToast,
  DesktopServices,
  launchWith,
  moveThePointer,
  OtherWindow,
  toastOnShow,
} from "./presence.js";
import { startSession, waitFor } from "../../tools/desktop-session/session.js";

const run = promisify(execFile);
const MARK = "_BLINKER_TEST_MARK";

/** A toast held until a release shows within a check or two of it; this deadline only ends a hang. */
const SHOWS_WITHIN_MS = 60_000;

/** Runs `body` in a session of its own, with the stand-in services; closes it after. */
async function inSession(body) {
  const session = await startSession();
  // The web view of a toast that left is kept long after, instead of a minute.
  session.env.BLINKER_RELEASE_SECONDS = "600";
  try {
    await body(session, await DesktopServices.start(session));
  } finally {
    await session.close();
  }
}

/**
 * Whether no toast has shown since the launch: the toast window is made for
 * the first toast and kept, hidden, once it leaves (for ten minutes, see
 * inSession), so its absence rules out a toast that came and went between
 * two looks.
 */
// The toast window may already exist, made ready ahead of its toast, but not shown.
const noToastYet = async (session) => !(await anyToast(session));

const leaves = (session) => waitFor(async () => !(await anyToast(session)), "the toast to leave");

/** What makes the person busy: `begin` starts it and answers how it ends. */
const FULL_SCREEN_UNTIL_LEFT = {
  what: "a full-screen window, until it leaves full screen",
  async begin(session) {
    const window = await OtherWindow.open(session);
    await window.send("fullscreen");
    return () => window.send("unfullscreen");
  },
};
const FULL_SCREEN_UNTIL_CLOSED = {
  what: "a full-screen window, until it closes",
  async begin(session) {
    const window = await OtherWindow.open(session);
    await window.send("fullscreen");
    return () => window.close();
  },
};
const DO_NOT_DISTURB = {
  what: "do-not-disturb (the notification server inhibited), until it ends",
  async begin(_session, services) {
    await services.send("notifications inhibited");
    return () => services.send("notifications uninhibited");
  },
};

const BEFORE_LAUNCH = "before the launch";
const JUST_BEFORE_DUE = "between the check before the due one and it";

describe("reminders and presence", { concurrency: 4 }, () => {
  test("toasts due in the same minute show one after another, each once", () =>
    inSession(async (session, services) => {
      const zone = zoneWithMinuteAhead(5_000);
      const reminders = [
        fixedTime("first", zone.hhmm, "first: until clicked", 0),
        fixedTime("second", zone.hhmm, "second: two seconds", 2),
        fixedTime("third", zone.hhmm, "third: two seconds", 2),
      ];
      // Nothing holds toasts here. The idle monitor says 50 s without input at
      // every reading: never away, yet a minute could pass by the next check,
      // so the app reads presence at every check, which tells the test it checked.
      await services.send("idle-monitor 50000");
      await launchWith(session, zone, { idlePause: true, idleMinutes: 1, holdWhenBusy: false, reminders });

      assert.equal(
        await waitFor(() => toastOnShow(session), "the first toast", zone.dueCheck - Date.now() + SHOWS_WITHIN_MS),
        reminders[0].message,
      );
      // From here on: the window's maps and unmaps as the X server reports
      // them, and every toast the page is handed.
      const [id] = await xWindowIds(session, "^BLINKER$");
      const xev = session.spawn("xev", "xev", ["-id", String(id), "-event", "structure", "-event", "property"]);
      // xev listens once it reports a property set on the window after it started.
      await waitFor(async () => {
        await run("xprop", ["-id", String(id), "-f", MARK, "8s", "-set", MARK, "1"], { env: session.env });
        return xev.output.includes(MARK);
      }, "xev to watch the toast window");
      await evalPage(
        session,
        "notify",
        `window.__handed = [];
         window.__BLINKER__.listen("notify-payload", (event) => {
           const p = typeof event.payload === "string" ? JSON.parse(event.payload) : event.payload;
           window.__handed.push(typeof p === "string" ? JSON.parse(p).message : p.message);
         });
         return true;`,
      );
      const mapping = () =>
        [...xev.output.matchAll(/^(Map|Unmap)Notify event, serial \d+, synthetic NO/gm)].map((m) => m[1]);
      const handed = () => evalPage(session, "notify", "return window.__handed;");

      // The others wait while the first stays on show, a check later too.
      await services.checkAt(zone.dueCheck + CHECK_MS);
      assert.equal(await toastOnShow(session), reminders[0].message);
      assert.deepEqual([mapping(), await handed()], [[], []]);

      const win = await session.xWindow("BLINKER");
      await clickAt(session, win.x + win.width / 2, win.y + win.height * 0.8);
      // The second shows once the first has left, the third once the second has.
      await waitFor(async () => mapping().length >= 5 && !(await anyToast(session)), "three toasts to have left");
      // A check later nothing more has come.
      await services.checkAt(Math.ceil(Date.now() / CHECK_MS) * CHECK_MS);
      assert.deepEqual(mapping(), ["Unmap", "Map", "Unmap", "Map", "Unmap"]);
      assert.deepEqual(await handed(), [reminders[1].message, reminders[2].message]);
      assert.equal(await anyToast(session), false);
    }));

  const busy = [
    { hold: FULL_SCREEN_UNTIL_LEFT, from: BEFORE_LAUNCH },
    { hold: FULL_SCREEN_UNTIL_CLOSED, from: BEFORE_LAUNCH },
    { hold: DO_NOT_DISTURB, from: BEFORE_LAUNCH },
    { hold: FULL_SCREEN_UNTIL_LEFT, from: JUST_BEFORE_DUE },
    { hold: DO_NOT_DISTURB, from: JUST_BEFORE_DUE },
  ];
  for (const { hold, from } of busy) {
    test(`${hold.what}, from ${from}, holds the due toast, which shows when it ends`, () =>
      inSession(async (session, services) => {
        let end = from === BEFORE_LAUNCH ? await hold.begin(session, services) : undefined;
        const zone = zoneWithMinuteAhead(25_000);
        const message = `held by ${hold.what}`;
        await launchWith(session, zone, { idlePause: false, reminders: [fixedTime("held", zone.hhmm, message, 2)] });
        assert.ok(Date.now() < zone.dueCheck - CHECK_MS, "the app started too late for a check before the due one");
        if (!end) {
          // Busy only after the check before the due one: the due check itself must see it.
          await new Promise((resolve) => setTimeout(resolve, zone.dueCheck - CHECK_MS + 1000 - Date.now()));
          end = await hold.begin(session, services);
          assert.ok(Date.now() < zone.dueCheck, "busy only after the due check: too late to tell");
        }

        await services.checkAt(zone.dueCheck + CHECK_MS);
        assert.ok(await noToastYet(session), "a toast showed while busy");

        await end();
        assert.equal(await waitFor(() => toastOnShow(session), "the held toast", SHOWS_WITHIN_MS), message);
        await leaves(session);
      }));
  }

  test("no input for idleMinutes holds a fixed time; the first input brings it", () =>
    inSession(async (session, services) => {
      // No input since the session started: the due check comes more than a minute later.
      const zone = zoneWithMinuteAhead(75_000);
      const message = "held while nobody was there";
      await launchWith(session, zone, {
        idlePause: true,
        idleMinutes: 1,
        reminders: [fixedTime("away", zone.hhmm, message, 2)],
      });
      await services.checkAt(zone.dueCheck + CHECK_MS);
      assert.ok(await noToastYet(session), "a toast showed while nobody was there");

      await moveThePointer(session);
      assert.equal(await waitFor(() => toastOnShow(session), "the held toast", SHOWS_WITHIN_MS), message);
      await leaves(session);
    }));

  test("on X11 the X server's idle time wins over the desktop's idle monitor", () =>
    inSession(async (session, services) => {
      await services.send("idle-monitor 600000");
      const zone = zoneWithMinuteAhead(10_000);
      const message = "here by the X server's count";
      await launchWith(session, zone, {
        idlePause: true,
        idleMinutes: 1,
        reminders: [fixedTime("monitor", zone.hhmm, message, 2)],
      });
      // The X server has seen input well within the minute; the monitor's ten minutes do not count.
      await moveThePointer(session);
      assert.equal(await waitFor(() => toastOnShow(session), "the toast", SHOWS_WITHIN_MS), message);
      await leaves(session);
    }));
});
