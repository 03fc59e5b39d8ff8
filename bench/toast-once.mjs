// Inside an idle-cost session (no StatusNotifierWatcher there): once the app
// with pid argv[2] answers on its test hook, clicks the tray menu's Test item
// and waits until the toast has been shown and dismissed, then exits. If that
// fails it ends the app, so the run reports a dead app instead of figures for
// a state that was never reached.
//   node toast-once.mjs APP_PID

import { Session, parseGVariantString, waitFor } from "../tools/desktop-session/session.js";
import { click, testItem, toastWindow } from "./toast.mjs";

/** The app's own connection serves the tray item even when no watcher knows it. */
class UnwatchedSession extends Session {
  async trayItem() {
    const owner = await this.gdbus(
      "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
      "--method", "org.freedesktop.DBus.GetNameOwner", "com.velno_blinker.Test",
    );
    return { service: parseGVariantString(owner), path: "/StatusNotifierItem" };
  }
}

const appPid = Number(process.argv[2]);
const session = new UnwatchedSession(undefined, { ...process.env }, process.env.DISPLAY);
try {
  await waitFor(async () => (await session.windows()) !== undefined, "the test hook");
  await click(session, await testItem(session));
  await toastWindow(session, true);
  await toastWindow(session, false);
} catch (error) {
  console.error(`toast-once: ${error.message}; ending the app`);
  process.kill(appPid, "SIGTERM");
  process.exitCode = 1;
}
