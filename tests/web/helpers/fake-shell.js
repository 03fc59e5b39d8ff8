// A stand-in for the shell object the native side injects as window.__BLINKER__ (the shape
// is written down in web/core/ipc.js). It answers commands from a table and records what
// the page asked for: commands as they crossed the bridge (JSON copies), window operations
// and emitted events. Install it before web/core/ipc.js is first imported.

const json = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

class LogicalSize {
  constructor(width, height) {
    this.width = width;
    this.height = height;
  }
}

class LogicalPosition {
  constructor(x, y) {
    this.x = x;
    this.y = y;
  }
}

/**
 * Installs a fake shell object.
 * @param {{ commands?: Object<string, Function>, label?: string }} [options]
 *   commands: name -> handler(args); its return value (or promise) is the result, a throw
 *   or rejection becomes the rejection text; unknown names are rejected.
 * @returns {object} the recorder, see the fields below
 */
export function installFakeShell({ commands = {}, label = "settings" } = {}) {
  const listeners = new Set(); // { event, handler, once }
  const resizeHandlers = new Set();
  const fake = {
    /** name -> handler(args); may be changed at any time. */
    commands: { ...commands },
    /** Every invoke: { name, args }. */
    invoked: [],
    /** Every window operation: { op, args }. */
    windowOps: [],
    /** Every emit: { event, payload }. */
    emitted: [],
    /** When true, every window operation rejects. */
    failWindowOps: false,
    /** Answers of innerSize() and scaleFactor(). */
    innerSize: { width: 384, height: 428 },
    scaleFactor: 1,

    /** The invokes of one command, oldest first. */
    calls(name) {
      return this.invoked.filter((c) => c.name === name);
    },
    /** The window operations of one kind, oldest first. */
    ops(op) {
      return this.windowOps.filter((o) => o.op === op);
    },
    /** Delivers an event as the native side does: to every listener of this page. */
    deliver(event, payload) {
      for (const l of [...listeners]) {
        if (l.event !== event) continue;
        if (l.once) listeners.delete(l);
        l.handler({ event, payload });
      }
    },
    /** Forgets the recordings (not the command table nor the listeners). */
    clear() {
      this.invoked.length = 0;
      this.windowOps.length = 0;
      this.emitted.length = 0;
    },
  };

  const subscribe = (event, handler, once = false) => {
    const entry = { event, handler, once };
    listeners.add(entry);
    return Promise.resolve(() => listeners.delete(entry));
  };

  const windowOp = (op, result) => (arg) => {
    fake.windowOps.push({ op, args: json(arg) });
    if (fake.failWindowOps) return Promise.reject(`${op} failed`);
    return Promise.resolve(typeof result === "function" ? result() : result);
  };

  const win = {
    label,
    show: windowOp("show"),
    hide: windowOp("hide"),
    close: windowOp("close"),
    minimize: windowOp("minimize"),
    startDragging: windowOp("startDragging"),
    setSize: windowOp("setSize"),
    setPosition: windowOp("setPosition"),
    setAlwaysOnTop: windowOp("setAlwaysOnTop"),
    innerSize: windowOp("innerSize", () => ({ ...fake.innerSize })),
    scaleFactor: windowOp("scaleFactor", () => fake.scaleFactor),
    onResized(handler) {
      resizeHandlers.add(handler);
      return Promise.resolve(() => resizeHandlers.delete(handler));
    },
    listen: (event, handler) => subscribe(event, handler),
  };

  const bridge = {
    invoke(name, args) {
      fake.invoked.push({ name, args: json(args) });
      const handler = fake.commands[name];
      if (!handler) return Promise.reject(`unknown command ${name}`);
      return Promise.resolve()
        .then(() => handler(json(args)))
        .then(json, (e) => Promise.reject(String(e?.message ?? e)));
    },
    currentWindow: () => win,
    listen: (event, handler) => subscribe(event, handler),
    once: (event, handler) => subscribe(event, handler, true),
    emit(event, payload) {
      fake.emitted.push({ event, payload: json(payload) });
      fake.deliver(event, json(payload));
      return Promise.resolve();
    },
    LogicalSize,
    LogicalPosition,
  };

  // Without a jsdom page the test's global scope stands in for the window.
  globalThis.window ??= globalThis;
  globalThis.window.__BLINKER__ = bridge;
  fake.bridge = bridge;
  /** Sends a resize notification (physical pixels) to onResized handlers. */
  fake.resize = (width, height) => {
    for (const handler of [...resizeHandlers]) handler({ payload: { width, height } });
  };
  return fake;
}
