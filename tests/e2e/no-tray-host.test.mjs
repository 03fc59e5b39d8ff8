// A desktop where nothing shows the tray icon (neither a StatusNotifierItem host nor an
// XEmbed system tray), seen from outside: a start by the user opens the settings window with
// a note on how to get the icon, a start at login opens nothing and says why on stderr, and
// a later launch still opens the window. With a host, a start opens nothing and the page
// shows no note.

import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { after, before, describe, test } from "node:test";

import { EXECUTABLE, startSession, waitFor } from "../../tools/desktop-session/session.js";

// What the program writes on stderr when no tray shows its icon.
const NO_TRAY_LINE = /^velno-blinker: no tray on this desktop shows the icon; run velno-blinker again/m;

const NOTE = {
  ko:
    "이 데스크톱에는 트레이 아이콘이 표시될 곳이 없어요. 패널에서 앱을 열려면 트레이 확장(예: " +
    "AppIndicator)을 설치하세요. 그때까지는 velno-blinker를 다시 실행하면 이 창이 열려요.",
  en:
    "No tray icon area on this desktop: install a tray extension (e.g. AppIndicator) to reach the app " +
    "from the panel; until then, run velno-blinker again to open this window.",
};

/** The note of the settings page, or null while it shows none. */
function trayNote(session) {
  return session.eval("settings", "return document.querySelector('.tray-note')?.textContent ?? null;");
}

/** Starts the program with `args`; resolves once its test hook answers. */
async function start(session, args) {
  const app = session.spawn("velno-blinker", EXECUTABLE, args);
  await waitFor(async () => {
    if (!app.running) throw new Error(`the app exited early:\n${app.output}`);
    return (await session.windows()) !== undefined;
  }, "the test hook");
  return app;
}

/** Ends the program through --quit and checks that both exit with status 0. */
async function quit(session, app) {
  const request = session.spawn("velno-blinker --quit", EXECUTABLE, ["--quit"]);
  assert.deepEqual(await request.exited, { code: 0, signal: null });
  assert.deepEqual(await app.exited, { code: 0, signal: null });
}

const DESKTOPS = [
  { name: "no watcher and no system tray", tray: "none", language: "ko" },
  { name: "a watcher without a host", tray: "watcher", language: "en" },
];

for (const { name, tray, language } of DESKTOPS) {
  describe(`a desktop with ${name}`, () => {
    let session;

    before(async () => {
      session = await startSession({ tray });
      mkdirSync(dirname(session.settingsFile), { recursive: true });
      writeFileSync(session.settingsFile, JSON.stringify({ language }));
    });

    after(async () => {
      await session?.close();
    });

    test("a start by the user opens the settings window with the note", async () => {
      const app = await start(session, []);
      await waitFor(async () => (await session.window("settings"))?.visible, "the settings window");
      await waitFor(async () => (await trayNote(session)) === NOTE[language], "the note");
      assert.equal((await session.windows()).length, 1);
      assert.match(app.output, NO_TRAY_LINE);
      await quit(session, app);
    });

    test("a start at login opens no window; a later launch opens it with the note", async () => {
      const app = await start(session, ["--autostart"]);
      // The line comes with the tray's answer: from then on a window would be on its way.
      await waitFor(() => {
        if (!app.running) throw new Error(`the app exited early:\n${app.output}`);
        return NO_TRAY_LINE.test(app.output);
      }, "the line on stderr");
      assert.deepEqual(await session.windows(), []);
      await session.openSettingsBySecondLaunch();
      await waitFor(async () => (await trayNote(session)) === NOTE[language], "the note");
      await quit(session, app);
    });
  });
}

describe("a desktop with a tray host", () => {
  let session;

  before(async () => {
    session = await startSession();
  });

  after(async () => {
    await session?.close();
  });

  test("a start by the user opens no window, and the settings page shows no note", async () => {
    const app = await start(session, []);
    await session.trayItem();
    assert.deepEqual(await session.windows(), []);
    await session.openSettingsBySecondLaunch();
    await waitFor(
      async () => (await session.eval("settings", "return await window.__BLINKER__.invoke('get_tray_shown');")) === true,
      "the tray's answer",
    );
    assert.equal(await trayNote(session), null);
    assert.doesNotMatch(app.output, NO_TRAY_LINE);
    await quit(session, app);
  });
});
