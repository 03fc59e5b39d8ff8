// A day in fast motion: many toasts, each in a view host of its own, with the
// release delay shortened to a second so that every toast starts a new host
// and every release ends it. After each release the tray process is alone
// again; its resident memory, open file descriptors and threads after the
// last release are compared with those after the first. Anything a host
// generation leaves behind in the tray process shows as growth.
//
// Usage: node bench/fast-day.mjs EXECUTABLE [TOASTS] [RELEASE_SECONDS]
//   EXECUTABLE is a build with the D-Bus test hook (bench/run.sh builds
//   build/bench-app); TOASTS defaults to 200, RELEASE_SECONDS to 1.
// Prints one line per sample ("fast-day toast=N rss_kib=… fds=… threads=…";
// the first and the last after the process has been idle a while) and a
// summary of the growth from the first release to the last.

import { copyFileSync, mkdirSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";

import { liveProcesses, startSession, waitFor } from "../tools/desktop-session/session.js";
import { click, testItem, toastWindow } from "./toast.mjs";

const [executable, toastsArg = "200", releaseArg = "1"] = process.argv.slice(2);
if (!executable) {
  console.error("usage: fast-day.mjs EXECUTABLE [TOASTS] [RELEASE_SECONDS]");
  process.exit(2);
}
const toasts = Number(toastsArg);
const SAMPLE_EVERY = 25;
// GLib's worker threads end a while after their last job; the first and the
// last figures are taken once the tray process has been idle this long.
const SETTLE_MS = 20_000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The tray process's resident memory (KiB), open descriptors and threads. */
function footprint(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(status)[1]);
  return { rss_kib: field("VmRSS"), fds: readdirSync(`/proc/${pid}/fd`).length, threads: field("Threads") };
}

const session = await startSession();
try {
  mkdirSync(dirname(session.settingsFile), { recursive: true });
  copyFileSync(join(import.meta.dirname, "settings.json"), session.settingsFile);
  session.env.BLINKER_RELEASE_SECONDS = releaseArg;
  const app = session.launch(executable);
  const pid = app.proc.pid;
  await waitFor(() => {
    if (!app.running) throw new Error(`the app exited early:\n${app.output}`);
    return session.trayItem().then(() => true);
  }, "the tray item");
  const item = await testItem(session);
  const released = () =>
    waitFor(() => liveProcesses(pid).length === 1, "the view host's release", 120_000);

  let first;
  let last;
  const started = Date.now();
  for (let n = 1; n <= toasts; n++) {
    await click(session, item);
    await toastWindow(session, true);
    await toastWindow(session, false);
    await released();
    const ends = n === 1 || n === toasts;
    if (ends) await sleep(SETTLE_MS);
    const now = footprint(pid);
    if (n === 1) first = now;
    if (n === toasts) last = now;
    if (ends || n % SAMPLE_EVERY === 0) {
      console.log(`fast-day toast=${n} rss_kib=${now.rss_kib} fds=${now.fds} threads=${now.threads}`);
    }
  }
  const minutes = ((Date.now() - started) / 60_000).toFixed(1);
  console.log(
    `fast-day summary toasts=${toasts} minutes=${minutes} ` +
      `rss_growth_kib=${last.rss_kib - first.rss_kib} fds_growth=${last.fds - first.fds} ` +
      `threads_growth=${last.threads - first.threads}`,
  );
} finally {
  await session.close();
}
