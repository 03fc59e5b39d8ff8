// The shell object, set up in every page at document start before the page's
// own scripts. This file is one function expression; the native side calls it
// with the label of the window hosting the page. Calls travel as JSON text
// through WebKit's message handler "blinker", whose promise carries the JSON
// text of the result or rejects with an error text; events come back through
// __dispatch.
(function (label) {
  "use strict";

  const RESIZED = "blinker://resized";
  const handler = window.webkit.messageHandlers.blinker;
  const listeners = new Map();

  function errorText(error) {
    return error instanceof Error ? error.message : String(error);
  }

  function call(message) {
    return new Promise((resolve) => resolve(handler.postMessage(JSON.stringify(message)))).then(
      (text) => JSON.parse(text),
      (error) => {
        throw errorText(error);
      },
    );
  }

  // JSON text of a value, or a rejection with an error text when it has none.
  function encode(value) {
    return new Promise((resolve) => resolve(JSON.stringify(value))).then(
      (text) => (text === undefined ? "null" : text),
      (error) => {
        throw errorText(error);
      },
    );
  }

  function listen(event, callback, once) {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = { callback, once };
    listeners.get(name).add(entry);
    return Promise.resolve(() => {
      listeners.get(name).delete(entry);
    });
  }

  function dispatch(event, payload) {
    const entries = listeners.get(event);
    if (!entries) return;
    for (const entry of [...entries]) {
      if (entry.once) entries.delete(entry);
      try {
        entry.callback({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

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

  function windowCall(action, fields) {
    return call({ op: "window", action, ...fields });
  }

  function done() {
    return undefined;
  }

  const currentWindow = Object.freeze({
    label,
    show: () => windowCall("show").then(done),
    hide: () => windowCall("hide").then(done),
    close: () => windowCall("close").then(done),
    minimize: () => windowCall("minimize").then(done),
    startDragging: () => windowCall("startDragging").then(done),
    setSize: (size) =>
      windowCall("setSize", { width: size && size.width, height: size && size.height }).then(done),
    setPosition: (position) =>
      windowCall("setPosition", { x: position && position.x, y: position && position.y }).then(
        done,
      ),
    setAlwaysOnTop: (onTop) => windowCall("setAlwaysOnTop", { value: onTop }).then(done),
    setInputRegion: (rects) => windowCall("setInputRegion", { rects }).then(done),
    innerSize: () => windowCall("innerSize"),
    scaleFactor: () => windowCall("scaleFactor"),
    onResized: (callback) => listen(RESIZED, callback, false),
    listen: (event, callback) => listen(event, callback, false),
  });

  const shell = {
    // The arguments travel inside the message, which the native side reads once.
    invoke(name, args) {
      return call({ op: "invoke", name: String(name), args: args === undefined ? {} : args });
    },
    currentWindow: () => currentWindow,
    listen: (event, callback) => listen(event, callback, false),
    once: (event, callback) => listen(event, callback, true),
    emit(event, payload) {
      return encode(payload === undefined ? null : payload)
        .then((text) => call({ op: "emit", event: String(event), payload: text }))
        .then(done);
    },
    LogicalSize,
    LogicalPosition,
  };
  Object.defineProperty(shell, "__dispatch", { value: dispatch });
  Object.defineProperty(window, "__BLINKER__", { value: Object.freeze(shell) });
})
