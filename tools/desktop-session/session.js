// A private desktop session for driving the real executable, shared by the
// end-to-end tests (tests/e2e/), the package test, the benchmarks (bench/)
// and scripts/headless-demo.mjs: Xvfb on a free display (Xorg's dummy
// driver where several monitors are wanted), the xcompmgr
// compositor, the openbox window manager, a session bus that starts no
// services, the headless status-notifier-watcher with a stand-in host
// (tray_host.py) registered, and HOME plus every XDG_* directory in a fresh
// temp dir. The executable must be a BLINKER_TEST_HOOKS build; its D-Bus test
// hook is reached with gdbus.

import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { inspect, promisify } from "node:util";

import { parseGVariant, parseGVariantString } from "./gvariant.js";

export { parseGVariantString };

const run = promisify(execFile);
const ROOT = resolve(import.meta.dirname, "../..");

/** The executable under test: $BLINKER_EXE, else the test build's. */
export const EXECUTABLE =
  process.env.BLINKER_EXE ?? join(ROOT, "build/test/native/velno-blinker");

/** The size of the virtual screen, in pixels. */
export const SCREEN = { width: 1280, height: 800 };

/** Debian's python3, which has PyGObject. */
export const PYTHON = "/usr/bin/python3";

const WATCHER = "org.kde.StatusNotifierWatcher";
const TRAY_HOST = resolve(import.meta.dirname, "tray_host.py");

const HOOK = {
  dest: "com.velno_blinker.Test",
  path: "/com/velno_blinker/Test",
  iface: "com.velno_blinker.Test",
};

/** Where a wait that timed out leaves its screenshot of each open session. */
const FAILURES = join(ROOT, "build/e2e/failures");

/** Sessions open in this process: a wait that times out describes each. */
const openSessions = new Set();

/**
 * Polls `probe` every 100 ms until it returns a value other than
 * undefined/false or `deadlineMs` has passed: { done, value, error }, where a
 * wait not done holds what the probe last returned or threw.
 */
async function poll(probe, deadlineMs) {
  const end = Date.now() + deadlineMs;
  let seen = { done: false, value: undefined, error: undefined };
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return { done: true, value, error: undefined };
      seen = { done: false, value, error: undefined };
    } catch (error) {
      seen = { done: false, value: undefined, error };
    }
    if (Date.now() > end) return seen;
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Polls `probe` until it returns a value other than undefined/false.
 * A long deadline turns a hang into a failure; it is not a timing assumption.
 * The failure says what was awaited, what the probe last saw, and describes
 * every session open in this process: a screenshot, the app's windows, the
 * windows on the screen and the app's output.
 * @template T
 * @param {() => Promise<T> | T} probe
 * @param {string} what described in the failure
 * @param {number} [deadlineMs]
 * @returns {Promise<T>}
 */
export async function waitFor(probe, what, deadlineMs = 60_000) {
  const seen = await poll(probe, deadlineMs);
  if (seen.done) return seen.value;
  const lines = [`timed out after ${Math.round(deadlineMs / 1000)} s waiting for ${what}`];
  if (seen.error) lines.push(`the last look failed: ${seen.error.message}`);
  else if (seen.value !== undefined && seen.value !== false) lines.push(`last seen: ${inspect(seen.value)}`);
  for (const session of openSessions) lines.push(await session.describe(what));
  throw new Error(lines.join("\n"));
}

/**
 * Whether `probe` comes true within `deadlineMs`: its value, or undefined.
 * For a step that is tried again when it did not take, not for a failure.
 */
export async function within(probe, deadlineMs) {
  const seen = await poll(probe, deadlineMs);
  return seen.done ? seen.value : undefined;
}

/** The last `count` lines of `text`, indented. */
function tail(text, count = 40) {
  const lines = text.trimEnd().split("\n");
  const shown = lines.slice(-count).map((line) => `    ${line}`);
  return lines.length > count ? [`    (${lines.length - count} lines before)`, ...shown].join("\n") : shown.join("\n");
}

/** `promise`, or a rejection after `ms`: a failure report must not hang on a stuck app. */
function bounded(promise, ms) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer in ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

/** Live (not zombie) processes of a process group. */
/** A process's name as the kernel keeps it (cut at 15 bytes); empty once it is gone. */
export function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

/** The view host processes of a launched app (the tray process's group, by their name). */
export function viewHosts(app) {
  return liveProcesses(app.proc.pid).filter((pid) => processName(pid).startsWith("velno-blinker-v"));
}

export function liveProcesses(pgid) {
  const live = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue;
    }
    // pid (comm) state ppid pgrp ...; comm may contain spaces and parentheses.
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(fields[2]) === pgid && fields[0] !== "Z") live.push(Number(entry));
  }
  return live;
}

class Child {
  constructor(name, proc) {
    this.name = name;
    this.proc = proc;
    this.output = "";
    for (const stream of [proc.stdout, proc.stderr]) {
      stream?.on("data", (chunk) => {
        this.output += chunk;
      });
    }
    /** @type {Promise<{code: number | null, signal: string | null}>} */
    this.exited = new Promise((resolveExit) =>
      proc.on("exit", (code, signal) => resolveExit({ code, signal })),
    );
    this.done = false;
    /** How it ended, once it has. */
    this.exit = undefined;
    this.exited.then((exit) => {
      this.done = true;
      this.exit = exit;
    });
  }

  get running() {
    return !this.done;
  }

  /** Ends the whole process group and waits until none of it is alive. */
  async stop() {
    const pgid = this.proc.pid;
    for (const [signal, graceMs] of [
      ["SIGTERM", 10_000],
      ["SIGKILL", 10_000],
    ]) {
      if (liveProcesses(pgid).length === 0) return;
      try {
        process.kill(-pgid, signal);
      } catch {
        return;
      }
      if (await within(() => liveProcesses(pgid).length === 0, graceMs)) return;
    }
  }
}

export class Session {
  constructor(dir, env, display) {
    this.dir = dir;
    this.env = env;
    this.display = display;
    /** @type {Child[]} */
    this.children = [];
    /** The file of the last screenshot taken, for a failure's report. */
    this.lastScreenshot = undefined;
    openSessions.add(this);
  }

  /** The per-user directories of the session. */
  get home() {
    return this.env.HOME;
  }
  get configHome() {
    return this.env.XDG_CONFIG_HOME;
  }
  get dataHome() {
    return this.env.XDG_DATA_HOME;
  }

  /** The app's settings.json in this session. */
  get settingsFile() {
    return join(this.configHome, "VELNO-Blinker", "settings.json");
  }

  /** Writes the app's settings.json. */
  writeSettings(settings) {
    mkdirSync(dirname(this.settingsFile), { recursive: true });
    writeFileSync(this.settingsFile, JSON.stringify(settings));
  }

  /** settings.json as the app last wrote it, parsed. */
  readSettings() {
    return JSON.parse(readFileSync(this.settingsFile, "utf8"));
  }

  spawn(name, command, args = [], stdio = ["ignore", "pipe", "pipe"]) {
    return this.adopt(name, spawn(command, args, { env: this.env, detached: true, stdio }));
  }

  /** Keeps `proc` among the session's children, which close() stops. */
  adopt(name, proc) {
    const child = new Child(name, proc);
    this.children.push(child);
    return child;
  }

  /** Starts the application; returns its Child (exit via `exited`). */
  launch(executable = EXECUTABLE) {
    return this.spawn("velno-blinker", executable);
  }

  /** Starts the application and waits until its test hook answers. */
  async launchAndWait() {
    const app = this.launch();
    await waitFor(
      async () => {
        if (!app.running) throw new Error(`the app exited early:\n${app.output}`);
        return (await this.windows()) !== undefined;
      },
      "the test hook",
    );
    return app;
  }

  /**
   * Opens the settings window as a person without a tray icon does: a second launch, which
   * hands over to the running instance and exits 0. Resolves once the window is visible.
   */
  async openSettingsBySecondLaunch() {
    const second = this.launch();
    const exit = await second.exited;
    if (exit.code !== 0) {
      throw new Error(`the second launch ended with ${JSON.stringify(exit)}:\n${second.output}`);
    }
    await waitFor(async () => (await this.window("settings"))?.visible, "the settings window");
  }

  async gdbus(...args) {
    const { stdout } = await run("gdbus", args, { env: this.env });
    return stdout;
  }

  async hook(method, ...args) {
    try {
      const out = await this.gdbus(
        "call", "--session", "--dest", HOOK.dest, "--object-path", HOOK.path,
        "--method", `${HOOK.iface}.${method}`, "--", ...args,
      );
      return parseGVariantString(out);
    } catch (error) {
      const match = /GDBus\.Error:[\w.]+: ([^]*)$/.exec(error.stderr ?? "");
      throw new Error(match ? match[1].trim() : error.message);
    }
  }

  /** The app's windows: { label, title, visible, focused, above, minimized, x, y, width, height }. */
  async windows() {
    return JSON.parse(await this.hook("ListWindows"));
  }

  async window(label) {
    return (await this.windows()).find((w) => w.label === label);
  }

  /** Runs `body` as an async function in the page of window `label`; its JSON result. */
  async eval(label, body) {
    return JSON.parse(await this.hook("Eval", label, body));
  }

  /** "allowed" or "refused". */
  async navigate(label, uri) {
    return this.hook("Navigate", label, uri);
  }

  /** The registered tray item's bus name and object path (waits for the registration). */
  async trayItem() {
    return waitFor(async () => {
      const out = await this.gdbus(
        "call", "--session", "--dest", WATCHER, "--object-path", "/StatusNotifierWatcher",
        "--method", "org.freedesktop.DBus.Properties.Get", WATCHER, "RegisteredStatusNotifierItems",
      );
      const entry = /['"]([^'"]+)['"]/.exec(out)?.[1];
      if (!entry) return undefined;
      const slash = entry.indexOf("/");
      return slash < 0
        ? { service: entry, path: "/StatusNotifierItem" }
        : { service: entry.slice(0, slash), path: entry.slice(slash) };
    }, "a registered tray item");
  }

  async trayCall(path, method, ...args) {
    const { service } = await this.trayItem();
    return this.gdbus(
      "call", "--session", "--dest", service, "--object-path", path, "--method", method, "--", ...args,
    );
  }

  /**
   * The tray menu as a host shows it, read over dbusmenu: its shown items as
   * [{ id, label, menu, children }], where `children` are a submenu's shown items.
   */
  async trayMenu() {
    const { path } = await this.trayItem();
    const [menu] = parseGVariant(
      await this.trayCall(path, "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Menu"),
    );
    const [, root] = parseGVariant(await this.trayCall(menu, "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]"));
    // A node is [id, properties, children]; a host leaves out hidden items,
    // and separators have no label.
    const shown = ([, , children]) =>
      children
        .filter(([, props]) => props.visible !== false && typeof props.label === "string")
        .map((node) => ({ id: node[0], label: node[1].label, menu, children: shown(node) }));
    return shown(root);
  }

  /**
   * Clicks a tray menu item as a tray host does: by its position in the menu, by
   * its label (a submenu's items included), or by a path of labels or positions
   * such as ["⏸ Pause", "30 minutes"] or ["테스트 알림", 0].
   */
  async clickTrayMenu(labelIndexOrPath) {
    const items = await this.trayMenu();
    let item;
    if (typeof labelIndexOrPath === "number") item = items[labelIndexOrPath];
    else if (Array.isArray(labelIndexOrPath)) {
      let level = items;
      for (const step of labelIndexOrPath) {
        item = typeof step === "number" ? level[step] : level.find((i) => i.label === step);
        level = item?.children ?? [];
      }
    } else item = items.flatMap((i) => [i, ...i.children]).find((i) => i.label === labelIndexOrPath);
    if (!item) throw new Error(`no tray menu item ${JSON.stringify(labelIndexOrPath)}`);
    await this.trayCall(item.menu, "com.canonical.dbusmenu.Event", String(item.id), "clicked", "<int32 0>", "0");
  }

  /** Opens the tray menu as a host does before showing it: AboutToShow on its root. */
  async openTrayMenu() {
    const [{ menu }] = await this.trayMenu();
    await this.trayCall(menu, "com.canonical.dbusmenu.AboutToShow", "0");
  }

  /** A left click on the tray icon, as a tray host reports it. */
  async activateTray() {
    const { path } = await this.trayItem();
    await this.trayCall(path, "org.kde.StatusNotifierItem.Activate", "0", "0");
  }

  /**
   * Geometry of the visible top-level X window titled exactly `title`, read
   * from the X server (works without the test hook).
   * @returns {Promise<{x: number, y: number, width: number, height: number} | undefined>}
   */
  async xWindow(title) {
    let ids;
    try {
      const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { env: this.env });
      ids = stdout.split("\n").filter(Boolean);
    } catch {
      return undefined; // xdotool exits 1 when nothing matches
    }
    if (ids.length === 0) return undefined;
    const { stdout } = await run("xdotool", ["getwindowgeometry", "--shell", ids[0]], { env: this.env });
    const v = Object.fromEntries(stdout.trim().split("\n").map((l) => l.split("=")));
    return { x: Number(v.X), y: Number(v.Y), width: Number(v.WIDTH), height: Number(v.HEIGHT) };
  }

  /** Saves a PNG of the screen, or of `area` ({x, y, width, height}) of it. */
  async screenshot(file, area) {
    const args = ["-window", "root"];
    if (area) args.push("-crop", `${area.width}x${area.height}+${area.x}+${area.y}`);
    await run("import", [...args, file], { env: this.env });
    this.lastScreenshot = file;
    return file;
  }

  /** The number of distinct colours in an image file. */
  async colours(file) {
    return Number((await run("identify", ["-format", "%k", file])).stdout);
  }

  /**
   * What a failure report says of this session: the last screenshot a test
   * took, a screenshot of the screen now, the app's windows by its own
   * account, the windows on the screen, and the output of the app and of any
   * helper that ended.
   */
  async describe(what) {
    const lines = [`session ${this.display}:`];
    const add = async (label, look) => {
      try {
        lines.push(`  ${label}: ${await bounded(look(), 15_000)}`);
      } catch (error) {
        lines.push(`  ${label}: unknown (${error.message.split("\n")[0]})`);
      }
    };
    if (this.lastScreenshot) lines.push(`  last screenshot taken: ${this.lastScreenshot}`);
    await add("the screen now", () => {
      mkdirSync(FAILURES, { recursive: true });
      const slug = what.replace(/[^\p{L}\p{N}]+/gu, "-").slice(0, 60);
      return this.screenshot(join(FAILURES, `${new Date().toISOString()}-display${this.display.slice(1)}-${slug}.png`));
    });
    await add("the app's windows", async () => JSON.stringify(await this.windows()));
    await add("windows on the screen", async () => {
      const active = await run("xdotool", ["getactivewindow"], { env: this.env }).then(
        ({ stdout }) => Number(stdout),
        () => undefined,
      );
      const { stdout } = await run("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"], { env: this.env });
      const shown = [];
      for (const id of [...stdout.matchAll(/0x[0-9a-f]+/gi)].map((m) => Number(m[0]))) {
        const props = await run("xprop", ["-id", String(id), "WM_NAME", "_NET_WM_STATE"], { env: this.env });
        const name = /WM_NAME\([^)]*\) = (.*)/.exec(props.stdout)?.[1] ?? "(no name)";
        shown.push(`${name}${id === active ? " [focused]" : ""}`);
      }
      return shown.length === 0 ? "none" : `bottom to top: ${shown.join(", ")}`;
    });
    // The app as it runs (or its last start), and helpers that failed.
    const apps = this.children.filter((child) => child.name === "velno-blinker");
    const running = apps.filter((child) => child.running);
    const failed = this.children.filter(
      (child) => child.name !== "velno-blinker" && child.exit && (child.exit.code !== 0 || child.exit.signal),
    );
    for (const child of [...(running.length > 0 ? running : apps.slice(-1)), ...failed]) {
      const state = child.running ? "running" : `ended ${JSON.stringify(child.exit)}`;
      lines.push(`  ${child.name} (pid ${child.proc.pid}, ${state}), its output:\n${child.output.trim() ? tail(child.output) : "    (none)"}`);
    }
    return lines.join("\n");
  }

  async close() {
    openSessions.delete(this);
    for (const child of [...this.children].reverse()) await child.stop();
    rmSync(this.dir, { recursive: true, force: true });
  }
}

/**
 * Starts xcompmgr and waits for its window; a compositor that ends or does
 * not come up in 20 s is started again, twice at most.
 */
async function startCompositor(session) {
  for (let attempt = 1; ; attempt++) {
    const compositor = session.spawn("xcompmgr", "xcompmgr");
    try {
      await waitFor(
        async () => {
          if (!compositor.running) throw new Error(`xcompmgr ended:\n${compositor.output}`);
          const { stdout } = await run("xwininfo", ["-root", "-children"], { env: session.env });
          return stdout.includes('"xcompmgr"');
        },
        "the compositor",
        20_000,
      );
      return;
    } catch (error) {
      await compositor.stop();
      if (attempt === 3) throw error;
    }
  }
}

async function startXvfb(session) {
  const xvfb = session.spawn(
    "Xvfb", "Xvfb", ["-displayfd", "3", "-screen", "0", `${SCREEN.width}x${SCREEN.height}x24`, "-nolisten", "tcp"],
    ["ignore", "ignore", "pipe", "pipe"],
  );
  session.env.DISPLAY = `:${await displayNumber(xvfb)}`;
}

/**
 * Starts an X server with `count` monitors side by side, each of SCREEN's size, the left one
 * primary: Xorg with its dummy driver, whose outputs RandR lists as monitors (Xvfb's one
 * output makes one monitor, whatever --setmonitor adds).
 */
async function startMonitors(session, count) {
  const config = join(session.dir, "xorg.conf");
  const mode = `${SCREEN.width}x${SCREEN.height}`;
  writeFileSync(
    config,
    `Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "${mode}" 83.50 ${SCREEN.width} 1352 1480 1680 ${SCREEN.height} 803 809 831
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual ${SCREEN.width * count} ${SCREEN.height}
    Modes "${mode}"
  EndSubSection
EndSection
`,
  );
  const xorg = session.spawn(
    "Xorg", "Xorg",
    // -noreset: the monitors set up below outlast the xrandr runs, each the server's only client.
    ["-displayfd", "3", "-config", config, "-logfile", join(session.dir, "xorg.log"), "-nolisten", "tcp",
      "-novtswitch", "-sharevts", "-noreset"],
    ["ignore", "ignore", "pipe", "pipe"],
  );
  session.env.DISPLAY = `:${await displayNumber(xorg)}`;
  const xrandr = (...args) => run("xrandr", args, { env: session.env });
  for (let i = 1; i < count; i++) {
    await xrandr("--addmode", `DUMMY${i}`, mode);
    await xrandr("--output", `DUMMY${i}`, "--mode", mode, "--right-of", `DUMMY${i - 1}`);
  }
  await xrandr("--output", "DUMMY0", "--primary");
  // The driver counts an output as connected once given a mode, which RandR
  // learns at its next probe of the outputs: a query.
  await xrandr("--query");
}

/** The display number an X server started with -displayfd 3 writes there. */
function displayNumber(server) {
  return new Promise((resolveNumber, reject) => {
    let text = "";
    server.proc.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolveNumber(text.trim());
    });
    server.exited.then(() => reject(new Error(`${server.name} ended:\n${server.output}`)));
  });
}

export async function startBus(session) {
  const bus = session.spawn("dbus-daemon", "dbus-daemon", [
    `--config-file=${join(ROOT, "tests/session-bus.conf")}`, "--nofork", "--print-address=1",
  ]);
  session.env.DBUS_SESSION_BUS_ADDRESS = await waitFor(
    () => bus.output.split("\n").find((line) => line.startsWith("unix:")),
    "the session bus",
  );
}

/**
 * Asks the session's StatusNotifierWatcher for a property; its value as gdbus prints it.
 * The watcher owns its name a moment before it serves its object: until then this throws.
 */
async function watcherProperty(session, name) {
  return session.gdbus(
    "call", "--session", "--dest", WATCHER, "--object-path", "/StatusNotifierWatcher",
    "--method", "org.freedesktop.DBus.Properties.Get", WATCHER, name,
  );
}

/** Runs a StatusNotifierWatcher and, with `host`, registers a host with it. */
export async function startTray(session, host) {
  session.spawn("status-notifier-watcher", "status-notifier-watcher");
  await session.gdbus("wait", "--session", "--timeout", "30", WATCHER);
  await waitFor(() => watcherProperty(session, "ProtocolVersion"), "the watcher's object");
  if (!host) return;
  const child = session.spawn("tray host", PYTHON, [TRAY_HOST]);
  await waitFor(() => {
    if (!child.running) throw new Error(`the tray host ended:\n${child.output}`);
    return child.output.includes("ready\n");
  }, "the tray host");
  await waitFor(
    async () => (await watcherProperty(session, "IsStatusNotifierHostRegistered")).includes("true"),
    "the watcher to have a host",
  );
}

/**
 * The environment of a private session in `dir`: HOME and every XDG_* directory
 * made there, no accessibility bridge, GTK's settings in memory.
 */
export function privateEnvironment(dir) {
  const env = {
    PATH: process.env.PATH,
    LANG: "C.UTF-8",
    HOME: join(dir, "home"),
    XDG_CONFIG_HOME: join(dir, "config"),
    XDG_DATA_HOME: join(dir, "data"),
    XDG_CACHE_HOME: join(dir, "cache"),
    XDG_STATE_HOME: join(dir, "state"),
    XDG_RUNTIME_DIR: join(dir, "runtime"),
    XDG_CONFIG_DIRS: "/etc/xdg",
    XDG_DATA_DIRS: "/usr/local/share:/usr/share",
    // No accessibility bridge: it would look for a bus of its own.
    NO_AT_BRIDGE: "1",
    // No dconf service on the private bus: GTK keeps its settings in memory.
    GSETTINGS_BACKEND: "memory",
    ASAN_OPTIONS: "detect_leaks=0",
  };
  for (const key of ["HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"]) {
    mkdirSync(env[key], { recursive: true });
  }
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  return env;
}

/**
 * Starts a private session.
 * @param {{ tray?: "host" | "watcher" | "none", monitors?: number }} [options] tray: a
 *   StatusNotifierWatcher with a host, as a desktop whose panel shows tray icons has (the
 *   default); a watcher without one; or neither. No session runs an XEmbed system tray.
 *   monitors: more than one puts that many side by side (startMonitors).
 * @returns {Promise<Session>}
 */
export async function startSession({ tray = "host", monitors = 1 } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "blinker-e2e-"));
  const env = privateEnvironment(dir);
  env.GDK_BACKEND = "x11";
  const session = new Session(dir, env, "");
  try {
    if (monitors > 1) await startMonitors(session, monitors);
    else await startXvfb(session);
    session.display = env.DISPLAY;
    await startCompositor(session);
    session.spawn("openbox", "openbox", ["--sm-disable"]);
    await waitFor(
      async () => (await run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { env })).stdout.includes("window id"),
      "the window manager",
    );
    await startBus(session);
    if (tray !== "none") await startTray(session, tray === "host");
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}
