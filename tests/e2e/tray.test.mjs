// Start-up and the tray, seen from outside: no window at start, the menu in the
// start-up language, one settings window however it is asked for, a refused
// save that leaves the file alone, the login item following the stored flag,
// and Quit as the only way out.

import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import { EXECUTABLE, startSession, waitFor } from "../../tools/desktop-session/session.js";

const autostartFile = (session) => join(session.configHome, "autostart", "com.velno-blinker.app.desktop");

describe("start-up and the tray in Korean", () => {
  let session;
  let app;
  after(async () => session?.close());

  test("the first start writes the settings, registers the tray and opens no window", async () => {
    session = await startSession();
    app = await session.launchAndWait();
    await session.trayItem();
    assert.ok(existsSync(session.settingsFile));
    assert.deepEqual(await session.windows(), []);
    assert.deepEqual(
      (await session.trayMenu()).map((i) => i.label),
      ["설정 열기", "⏸ 잠시 멈춤", "테스트 알림", "종료"],
    );
  });

  test("a left click and a second launch give one settings window", async () => {
    await session.activateTray();
    await waitFor(async () => (await session.window("settings"))?.visible, "the settings window");
    const second = session.launch();
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    await session.activateTray();
    await session.clickTrayMenu("설정 열기");
    await waitFor(async () => (await session.window("settings"))?.focused, "a focused settings window");
    assert.equal((await session.windows()).filter((w) => w.label === "settings").length, 1);
  });

  test("a save whose reminder lacks its kind is refused and the file stays as it was", async () => {
    const before = readFileSync(session.settingsFile, "utf8");
    const error = await session.eval(
      "settings",
      `try {
         await window.__BLINKER__.invoke("save_settings", { settings: { reminders: [{ name: "x" }] } });
         return "saved";
       } catch (e) { return String(e); }`,
    );
    assert.match(error, /save_settings/);
    assert.match(error, /kind/);
    assert.equal(readFileSync(session.settingsFile, "utf8"), before);
  });

  test("Quit ends the process with status 0 while the settings window is open", async () => {
    await session.clickTrayMenu("종료");
    assert.deepEqual(await app.exited, { code: 0, signal: null });
  });
});

describe("the stored language and login item at start", () => {
  const sessions = [];
  after(async () => Promise.all(sessions.map((s) => s.close())));

  // A session whose settings file holds `settings` before start, with the autostart entry
  // that earlier versions wrote: it started the program without --autostart.
  async function startWith(settings) {
    const session = await startSession();
    sessions.push(session);
    mkdirSync(join(session.configHome, "VELNO-Blinker"), { recursive: true });
    writeFileSync(session.settingsFile, JSON.stringify(settings));
    mkdirSync(join(session.configHome, "autostart"), { recursive: true });
    writeFileSync(
      autostartFile(session),
      `[Desktop Entry]\nType=Application\nName=VELNO-Blinker\nExec="${EXECUTABLE}"\n` +
        `TryExec=${EXECUTABLE}\nX-GNOME-Autostart-enabled=true\n`,
    );
    const app = await session.launchAndWait();
    await session.trayItem();
    return { session, app };
  }

  test("English labels; autostart true writes the entry for this program's start at login", async () => {
    const { session, app } = await startWith({ language: "en", autostart: true });
    // A document without reminders: nothing to test, so no Test menu.
    assert.deepEqual(
      (await session.trayMenu()).map((i) => i.label),
      ["Open settings", "⏸ Pause", "Quit"],
    );
    assert.match(readFileSync(autostartFile(session), "utf8"), /^Exec="[^"]*velno-blinker" "--autostart"$/m);
    await session.clickTrayMenu("Quit");
    assert.deepEqual(await app.exited, { code: 0, signal: null });
  });

  test("autostart false removes the entry at start", async () => {
    const { session, app } = await startWith({ language: "en", autostart: false });
    assert.equal(existsSync(autostartFile(session)), false);
    await session.clickTrayMenu("Quit");
    assert.deepEqual(await app.exited, { code: 0, signal: null });
  });
});
