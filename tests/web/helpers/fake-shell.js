// A stand-in for the shell object the native side injects as window.__BLINKER__ (the shape
// is written down in web/core/ipc.js). It answers commands from a table and records what
// the page asked for: commands as they crossed the bridge (JSON copies), window operations
// and emitted events. Install it before web/core/ipc.js is first imported. Plain browser
// JavaScript: the web tests run it under jsdom, the render tool in a real browser page.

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

const WINDOW_OPS = [
  "show",
  "hide",
  "close",
  "minimize",
  "startDragging",
  "setSize",
  "setPosition",
  "setAlwaysOnTop",
  "setInputRegion",
  "innerSize",
  "scaleFactor",
];

/**
 * Installs a fake shell object.
 * @param {{ commands?: Object<string, Function>, label?: string,
 *   windowHandlers?: Object<string, Function> }} [options]
 *   commands: name -> handler(args); its return value (or promise) is the result, a throw
 *   or rejection becomes the rejection text; unknown names are rejected.
 *   windowHandlers: window operation name (e.g. "setSize") -> handler(argument) whose return
 *   value is the operation's answer; innerSize and scaleFactor answer the recorder's fields
 *   of those names unless a handler is given.
 * @returns {object} the recorder, see the fields below
 */
export function installFakeShell({ commands = {}, label = "settings", windowHandlers = {} } = {}) {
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
    /** Sends a resize notification (physical pixels) to onResized handlers. */
    resize(width, height) {
      for (const handler of [...resizeHandlers]) handler({ payload: { width, height } });
    },
    /** Forgets the recordings (not the command table nor the listeners). */
    clear() {
      this.invoked.length = 0;
      this.windowOps.length = 0;
      this.emitted.length = 0;
    },
  };

  const answers = {
    innerSize: () => ({ ...fake.innerSize }),
    scaleFactor: () => fake.scaleFactor,
    ...windowHandlers,
  };

  const subscribe = (event, handler, once = false) => {
    const entry = { event, handler, once };
    listeners.add(entry);
    return Promise.resolve(() => listeners.delete(entry));
  };

  const win = {
    label,
    onResized(handler) {
      resizeHandlers.add(handler);
      return Promise.resolve(() => resizeHandlers.delete(handler));
    },
    listen: (event, handler) => subscribe(event, handler),
  };
  for (const op of WINDOW_OPS) {
    win[op] = (arg) => {
      fake.windowOps.push({ op, args: json(arg) });
      if (fake.failWindowOps) return Promise.reject(`${op} failed`);
      return Promise.resolve(answers[op]?.(arg));
    };
  }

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
  /** The installed object, for a test that plays another page. */
  fake.bridge = bridge;
  return fake;
}
