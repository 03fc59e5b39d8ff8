// Reminders and the person at the desk, in the real application: toasts due
// together show one after another; nothing shows while nobody is there (no
// input for idleMinutes, by the X server's count or by the desktop's idle
// monitor, which wins) and the held reminder shows on the return; a
// full-screen window or do-not-disturb holds toasts until it ends.
//
// Each test relaunches the app in a time zone whose minute starts a chosen
// moment ahead, with a fixed-time reminder for that minute. Stand-in desktop
// services on the session bus are read at every check, which tells when the
// app has checked: "nothing showed" is asserted once the check after the due
// one has been made.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";

import { clickAt, evalPage, xWindowIds } from "./desktop.js";
import {
  anyToast,
  CHECK_MS,
  DesktopServices,
  fixedTime,
  moveThePointer,
  OtherWindow,
  relaunch,
  toastOnShow,
  zoneWithMinuteAhead,
} from "./presence.js";
import { startSession, waitFor } from "./session.js";

const run = promisify(execFile);
const MARK = "_BLINKER_TEST_MARK";

/** A toast held until a release shows within a check or two of it; this deadline only ends a hang. */
const SHOWS_WITHIN_MS = 60_000;

describe("reminders and presence", () => {
  let session;
  let services;
  let app;
  // When the test last gave the X server input (the server's start counts).
  let lastInput;

  before(async () => {
    session = await startSession();
    lastInput = Date.now();
    services = await DesktopServices.start(session);
  });

  after(async () => {
    await session?.close();
  });

  const leaves = () => waitFor(async () => !(await anyToast(session)), "the toast to leave");

  test("toasts due in the same minute show one after another, each once", async () => {
    const zone = zoneWithMinuteAhead(5_000);
    const reminders = [
      fixedTime("first", zone.hhmm, "first: until clicked", 0),
      fixedTime("second", zone.hhmm, "second: two seconds", 2),
      fixedTime("third", zone.hhmm, "third: two seconds", 2),
    ];
    // Away and busy cannot hold anything here.
    app = await relaunch(session, app, zone, { idlePause: false, holdWhenBusy: false, reminders });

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
    const mapping = () => [...xev.output.matchAll(/^(Map|Unmap)Notify event, serial \d+, synthetic NO/gm)].map((m) => m[1]);
    const handed = () => evalPage(session, "notify", "return window.__handed;");

    // The others wait while the first stays on show, a check later too.
    await services.checkAt(zone.dueCheck + CHECK_MS);
    assert.equal(await toastOnShow(session), reminders[0].message);
    assert.deepEqual([mapping(), await handed()], [[], []]);

    const win = await session.xWindow("BLINKER");
    await clickAt(session, win.x + win.width / 2, win.y + win.height * 0.8);
    lastInput = Date.now();
    // The second shows once the first has left, the third once the second has.
    await waitFor(async () => mapping().length >= 5 && !(await anyToast(session)), "three toasts to have left");
    // A check later nothing more has come.
    await services.checkAt(Math.ceil(Date.now() / CHECK_MS) * CHECK_MS);
    assert.deepEqual(mapping(), ["Unmap", "Map", "Unmap", "Map", "Unmap"]);
    assert.deepEqual(await handed(), [reminders[1].message, reminders[2].message]);
    assert.equal(await anyToast(session), false);
    await xev.stop();
  });

  // What makes the person busy, how that starts and how it ends.
  const busy = [
    {
      what: "a full-screen window, until it leaves full screen",
      async begin() {
        const window = await OtherWindow.open(session);
        await window.send("fullscreen");
        return {
          end: () => window.send("unfullscreen"),
          cleanUp: () => window.close(),
        };
      },
    },
    {
      what: "a full-screen window, until it closes",
      async begin() {
        const window = await OtherWindow.open(session);
        await window.send("fullscreen");
        return { end: () => window.close(), cleanUp: async () => {} };
      },
    },
    {
      what: "do-not-disturb (the notification server inhibited), until it ends",
      async begin() {
        await services.send("notifications inhibited");
        return { end: () => services.send("notifications uninhibited"), cleanUp: async () => {} };
      },
    },
  ];

  for (const { what, begin } of busy) {
    test(`${what} holds the due toast, which shows when it ends`, async () => {
      const hold = await begin();
      try {
        // The due minute starts well after launch: a check before it has
        // already found the person busy.
        const zone = zoneWithMinuteAhead(30_000);
        const message = `held by ${what}`;
        app = await relaunch(session, app, zone, {
          idlePause: false,
          reminders: [fixedTime("held", zone.hhmm, message, 2)],
        });
        const earlier = await services.checkAt(zone.dueCheck - CHECK_MS);
        assert.ok(earlier < zone.dueCheck - CHECK_MS / 2, "the app started too late for a check before the due one");

        await services.checkAt(zone.dueCheck + CHECK_MS);
        assert.equal(await anyToast(session), false, "a toast showed while busy");

        await hold.end();
        assert.equal(await waitFor(() => toastOnShow(session), "the held toast", SHOWS_WITHIN_MS), message);
        await leaves();
      } finally {
        await hold.cleanUp();
      }
    });
  }

  test("no input for idleMinutes holds a fixed time; the first input brings it", async () => {
    // The due check comes more than a minute after the last input.
    const zone = zoneWithMinuteAhead(Math.max(5_000, lastInput + 75_000 - Date.now()));
    const message = "held while nobody was there";
    app = await relaunch(session, app, zone, {
      idlePause: true,
      idleMinutes: 1,
      reminders: [fixedTime("away", zone.hhmm, message, 2)],
    });
    await services.checkAt(zone.dueCheck + CHECK_MS);
    assert.equal(await anyToast(session), false, "a toast showed while nobody was there");

    lastInput = await moveThePointer(session);
    assert.equal(await waitFor(() => toastOnShow(session), "the held toast", SHOWS_WITHIN_MS), message);
    await leaves();
  });

  test("the desktop's idle monitor wins over the X server's idle time", async () => {
    await services.send("idle-monitor 600000");
    try {
      const zone = zoneWithMinuteAhead(10_000);
      const message = "away by the idle monitor";
      app = await relaunch(session, app, zone, {
        idlePause: true,
        idleMinutes: 1,
        reminders: [fixedTime("monitor", zone.hhmm, message, 2)],
      });
      // The pointer moves at every check around the due one: the X server's idle time stays small.
      lastInput = await moveThePointer(session);
      await services.checkAt(zone.dueCheck);
      lastInput = await moveThePointer(session);
      const checked = await services.checkAt(zone.dueCheck + CHECK_MS);
      assert.ok(checked - lastInput < 60_000, "the X server's idle time reached a minute");
      assert.ok(services.asked("GetIdletime").some((t) => t >= zone.dueCheck), "the idle monitor was not asked");
      assert.equal(await anyToast(session), false, "a toast showed while the idle monitor said nobody was there");

      // Without the idle monitor the X server's count decides: the person is back.
      await services.send("drop idle-monitor");
      lastInput = await moveThePointer(session);
      assert.equal(await waitFor(() => toastOnShow(session), "the held toast", SHOWS_WITHIN_MS), message);
      await leaves();
    } finally {
      await services.send("drop idle-monitor");
    }
  });
});
