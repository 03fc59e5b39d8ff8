// Quit, seen from outside: what was changed just before is in settings.json,
// and a reminder that comes due at the moment of Quit does not turn the exit
// into a crash.

import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";

import { startSession, waitFor } from "../../tools/desktop-session/session.js";

const QUIT = "종료";

/** "HH:MM" of the local clock `offsetMs` from now. */
function clockTime(offsetMs) {
  const at = new Date(Date.now() + offsetMs);
  return `${String(at.getHours()).padStart(2, "0")}:${String(at.getMinutes()).padStart(2, "0")}`;
}

describe("quit", () => {
  let session;
  let defaults;

  before(async () => {
    session = await startSession();
    const app = await session.launchAndWait();
    defaults = session.readSettings();
    await session.clickTrayMenu(QUIT);
    assert.equal((await app.exited).code, 0);
  });

  after(async () => {
    await session?.close();
  });

  test("a change saved just before Quit is in the file", async () => {
    const app = await session.launchAndWait();
    await session.openSettingsBySecondLaunch();
    await session.eval(
      "settings",
      `const s = await window.__BLINKER__.invoke("get_settings");
       window.__BLINKER__.invoke("save_settings", { settings: { ...s, theme: "melon" } });
       return null;`,
    );
    await session.clickTrayMenu(QUIT);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    assert.equal(session.readSettings().theme, "melon");
  });

  test("Quit at the moment reminders come due ends with status 0", async () => {
    for (let round = 0; round < 3; round++) {
      // Fixed times in this minute and the next: the scheduler's next check
      // (on a quarter minute of the wall clock) finds one of them due.
      const times = [clockTime(0), clockTime(60_000)];
      const reminders = defaults.reminders.map((r) => ({ ...r, kind: "daily", times, weekdays: [] }));
      writeFileSync(session.settingsFile, JSON.stringify({ ...defaults, reminders }, null, 2));
      const app = await session.launchAndWait();
      await session.trayItem();
      const toNextCheck = 15_000 - (Date.now() % 15_000);
      await sleep(Math.max(0, toNextCheck - 30 + round * 30));
      await session.clickTrayMenu(QUIT);
      const exit = await app.exited;
      assert.deepEqual(exit, { code: 0, signal: null }, `round ${round}:\n${app.output}`);
      await waitFor(() => !app.running, "the app to end");
    }
  });
});
