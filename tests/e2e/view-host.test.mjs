// The windows live in a view host process: the tray process never maps the
// web engine, survives the host's death and starts a new one for the next
// window, takes the host (and its web processes) with it when it dies, and
// is alone again once the host has been released.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import { clickElement, evalPage } from "./desktop.js";
import { fixedTime, zoneWithMinuteAhead } from "../../tools/desktop-session/due-minute.js";
import { launchWith, toastOnShow } from "./presence.js";
import { liveProcesses, startSession, viewHosts, waitFor } from "../../tools/desktop-session/session.js";

// The Test submenu's first reminder: open, pause, test ▸, quit.
const TRAY_TEST = [2, 0];
const ENGINE = /lib(webkit2gtk|javascriptcoregtk|soup|EGL|LLVM)[-.\w]*\.so/g;

/** The web engine's libraries mapped in process `pid`. */
function engineLibraries(pid) {
  return [...new Set(readFileSync(`/proc/${pid}/maps`, "utf8").match(ENGINE) ?? [])];
}

/** Live processes of the app's group other than the app: the host and its web processes. */
function helpers(app) {
  return liveProcesses(app.proc.pid).filter((pid) => pid !== app.proc.pid);
}

async function showTestToast(session) {
  await session.clickTrayMenu(TRAY_TEST);
  await waitFor(async () => (await session.window("notify"))?.visible, "the test toast");
}

/**
 * Closes every window from its own page, as its close button does. A window
 * may go with another one's close; a page that cannot be asked is a failure.
 */
async function closeAll(session) {
  for (const { label } of await session.windows()) {
    await session
      .eval(label, "setTimeout(() => window.__BLINKER__.currentWindow().close(), 0); return true;")
      .catch(async (error) => {
        if ((await session.window(label)) !== undefined) throw new Error(`closing ${label}: ${error.message}`);
      });
  }
  await waitFor(async () => (await session.windows()).length === 0, "every window to close");
}

describe("the view host", () => {
  let session;
  let app;

  before(async () => {
    session = await startSession();
    session.env.BLINKER_RELEASE_SECONDS = "2";
    app = await session.launchAndWait();
  });

  after(async () => {
    await session?.close();
  });

  test("the tray process maps none of the web engine after a toast, the settings and the layout editor", async () => {
    assert.deepEqual(helpers(app), [], "no host before a window is needed");
    await showTestToast(session);
    assert.equal(viewHosts(app).length, 1);
    assert.deepEqual(engineLibraries(app.proc.pid), []);
    assert.ok(engineLibraries(viewHosts(app)[0]).length > 0, "the host is where the engine runs");
    await closeAll(session);  // the toast stays above the windows the test clicks in

    await session.openSettingsBySecondLaunch();
    assert.deepEqual(engineLibraries(app.proc.pid), []);

    await clickElement(session, "settings", ".rmain", 0);
    await waitFor(() => evalPage(session, "settings", `return Boolean(document.querySelector("#f-layout"));`), "the reminder editor");
    await clickElement(session, "settings", "#f-layout");
    // The layout editor's window shows at once; its page comes up a while later.
    await waitFor(() => evalPage(session, "posedit", `return document.getElementById("pe-toast") !== null;`), "the layout editor");
    assert.deepEqual(engineLibraries(app.proc.pid), []);
    await closeAll(session);
  });

  test("after the release the tray process is alone, and the next toast brings a host back", async () => {
    await waitFor(() => helpers(app).length === 0, "the host and its web processes to end");
    await showTestToast(session);
    assert.equal(viewHosts(app).length, 1);
  });

  test("a toast page made ready by the tray menu goes with the host when no toast follows", async () => {
    await closeAll(session);
    await waitFor(() => helpers(app).length === 0, "the host and its web processes to end");
    await session.openTrayMenu();
    // Seen from /proc, which answers at once: on a loaded machine the host may
    // be released before a question to its windows comes back.
    await waitFor(() => viewHosts(app).length === 1, "a host for the toast page made ready");
    await waitFor(() => helpers(app).length === 0, "the release of the host holding it");
  });

  for (const [what, open] of [
    ["a toast shows", showTestToast],
    ["the settings window is open", (s) => s.openSettingsBySecondLaunch()],
  ]) {
    test(`killing the host while ${what} leaves the tray answering, and the next Test toast shows`, async () => {
      await open(session);
      const [host] = viewHosts(app);
      process.kill(host, "SIGKILL");
      await waitFor(async () => (await session.windows()).length === 0, "the windows to go with the host");
      assert.ok(app.running, "the tray process lives on");
      assert.ok((await session.trayMenu()).length > 0, "the tray menu still answers");
      await showTestToast(session);
      const [next] = viewHosts(app);
      assert.ok(next !== undefined && next !== host, "a new host");
    });
  }

  test("killing the tray process leaves no host or web process behind", async () => {
    await showTestToast(session);
    assert.ok(helpers(app).length > 1, "a host with its web processes");
    process.kill(app.proc.pid, "SIGKILL");
    await waitFor(() => liveProcesses(app.proc.pid).length === 0, "every process of the app to end");
  });
});

// With the release delay as shipped: a window made ready and not shown keeps
// the host for a minute.
describe("a warm view host", () => {
  let session;

  before(async () => {
    session = await startSession();
  });

  after(async () => {
    await session?.close();
  });

  /** The toast window, made ready and not shown, and the host holding it. */
  async function warmToast(app) {
    return waitFor(async () => {
      const notify = await session.window("notify");
      return notify && !notify.visible && viewHosts(app).length === 1;
    }, "a hidden toast window in a host");
  }

  test("the check before a fixed time starts the toast's host, and the toast shows from it", async () => {
    const zone = zoneWithMinuteAhead(35_000);
    const app = await launchWith(session, zone, {
      language: "en",
      reminders: [fixedTime("water", zone.hhmm, "warm water", 0)],
    });
    assert.deepEqual(helpers(app), [], "no host at start");
    // The host comes a check ahead of the toast. Its page then loads in its
    // own time (seen by the next test); only the start is timed, which takes
    // a moment even on a loaded machine, against a check's 15 s.
    const [host] = await waitFor(() => viewHosts(app).length === 1 && viewHosts(app), "the toast's host");
    assert.ok(Date.now() < zone.dueCheck, "the host started only at the check that finds the toast due");
    await waitFor(async () => (await toastOnShow(session)) === "warm water", "the toast");
    assert.deepEqual(viewHosts(app), [host], "the same host shows it");
    await app.stop();
  });

  test("opening the tray menu makes the toast page ready, and Test shows right after", async () => {
    const app = await session.launchAndWait();
    await session.openTrayMenu();
    await warmToast(app);
    await session.clickTrayMenu(TRAY_TEST);
    await waitFor(async () => (await toastOnShow(session)) !== undefined, "the test toast");
    await app.stop();
  });

  test("Test clicked while the page made ready is still loading shows the toast", async () => {
    const app = await session.launchAndWait();
    await session.openTrayMenu();
    await session.clickTrayMenu(TRAY_TEST);
    await waitFor(async () => (await toastOnShow(session)) !== undefined, "the test toast");
    assert.equal(viewHosts(app).length, 1);
    await app.stop();
  });
});
