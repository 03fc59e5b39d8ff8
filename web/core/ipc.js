// The one door to the native side: the pages use the verbs exported here, and no other
// module touches window.__BLINKER__; replacing the native bridge means editing this file alone.
//
// The native side injects the shell object at document start, before any page script:
//
//   window.__BLINKER__ = {
//     invoke(name, args)          -> Promise: the command's JSON result (parsed), or rejects
//                                    with the error text; args is an object or undefined
//     currentWindow()             synchronous -> the window object below (the window hosting this page)
//     listen(event, handler)      application-wide; handler({ event, payload }) -> Promise<unlisten>
//     once(event, handler)        application-wide, ends after the first delivery -> Promise<unlisten>
//     emit(event, payload)        to every page, this one included -> Promise<void>
//     LogicalSize: class { constructor(width, height) }
//     LogicalPosition: class { constructor(x, y) }
//   }
//
//   window object = {
//     label                       "settings" | "notify" (and "notify-2"... on further monitors) | "posedit"
//     show(), hide(), close(), minimize(), startDragging()                  -> Promise<void>
//     setSize(new LogicalSize(w, h)), setPosition(new LogicalPosition(x, y)),
//     setAlwaysOnTop(bool)                                                  -> Promise<void>
//     setInputRegion(rects)       rects [{ x, y, width, height }] logical: the window takes
//                                 the pointer there only, clicks elsewhere go through to what
//                                 lies below; null: everywhere              -> Promise<void>
//     innerSize()                 -> Promise<{ width, height }>, physical pixels of the content area
//     scaleFactor()               -> Promise<number>, physical pixels per logical pixel
//     onResized(handler)          handler({ payload: { width, height } }) physical -> Promise<unlisten>
//     listen(event, handler)      events delivered to this window -> Promise<unlisten>
//   }
//
// "notify-payload" and "posedit-init" carry a JSON string as payload. Local files are served
// at app://localhost/file/<percent-encoded absolute path>.

// The injected shell object, read once when this module loads. Only the verbs below use it.
const shell = window.__BLINKER__;

// Calls a method of the current window. A call that throws (no shell object, no such
// method) gives a rejected promise like any other failure.
function windowCall(method, ...args) {
  return new Promise((resolve) => resolve(shell.currentWindow()[method](...args)));
}

/**
 * Calls a native command.
 * @param {string} name command name, e.g. "get_settings"
 * @param {object} [args] arguments keyed by the command's argument names
 * @returns {Promise<any>} the command's JSON result; rejects with the command's error
 */
export function invoke(name, args) {
  return shell.invoke(name, args);
}

/**
 * The label of the window hosting this page; empty without a shell.
 * @returns {string}
 */
export function windowLabel() {
  try {
    return shell.currentWindow().label;
  } catch {
    return "";
  }
}

/**
 * Sends an event to every page, this one included.
 * @param {string} event
 * @param {*} payload any JSON value
 * @returns {Promise<void>}
 */
export function emit(event, payload) {
  return new Promise((resolve) => resolve(shell.emit(event, payload)));
}

/**
 * Listens to an application-wide event.
 * @param {string} event
 * @param {(payload: any) => void} handler called with each event's payload
 * @returns {Promise<() => void>} resolves to a function that stops listening
 */
export function listen(event, handler) {
  return new Promise((resolve) => resolve(shell.listen(event, (e) => handler(e.payload))));
}

/**
 * Waits for the next application-wide event of a name.
 * @param {string} event
 * @param {(payload: any) => void} handler called once, with the event's payload
 * @returns {Promise<() => void>} resolves to a function that stops listening
 */
export function listenOnce(event, handler) {
  return new Promise((resolve) => resolve(shell.once(event, (e) => handler(e.payload))));
}

/**
 * Listens to the events the native side sends to this page's window.
 * @param {string} event
 * @param {(payload: any) => void} handler called with each event's payload
 * @returns {Promise<() => void>} resolves to a function that stops listening
 */
export function listenWindow(event, handler) {
  return windowCall("listen", event, (e) => handler(e.payload));
}

/**
 * Listens to the current window's resizes.
 * @param {(size: { width: number, height: number }) => void} handler called with the new
 *   size of the content area in physical pixels
 * @returns {Promise<() => void>} resolves to a function that stops listening
 */
export function onWindowResized(handler) {
  return windowCall("onResized", (e) => handler(e.payload));
}

/**
 * An event payload as an object: JSON text is parsed first.
 * @param {*} payload
 * @returns {object|null} the object, or null for text that is not JSON and for anything
 *   that is not an object
 */
export function parsePayload(payload) {
  let value = payload;
  if (typeof payload === "string") {
    try {
      value = JSON.parse(payload);
    } catch {
      return null;
    }
  }
  return value && typeof value === "object" ? value : null;
}

// The current window: each call returns a promise that rejects when the window refuses.

/** @returns {Promise<void>} */
export function showWindow() {
  return windowCall("show");
}

/** @returns {Promise<void>} */
export function hideWindow() {
  return windowCall("hide");
}

/** @returns {Promise<void>} */
export function closeWindow() {
  return windowCall("close");
}

/** @returns {Promise<void>} */
export function minimizeWindow() {
  return windowCall("minimize");
}

/** Lets the window follow the pointer until the button is released. @returns {Promise<void>} */
export function startWindowDrag() {
  return windowCall("startDragging");
}

/**
 * @param {boolean} onTop whether the window stays above other windows
 * @returns {Promise<void>}
 */
export function setWindowAlwaysOnTop(onTop) {
  return windowCall("setAlwaysOnTop", onTop);
}

/**
 * Resizes the window's content area.
 * @param {number} width logical pixels
 * @param {number} height logical pixels
 * @returns {Promise<void>}
 */
export function setWindowSize(width, height) {
  return windowCall("setSize", new shell.LogicalSize(width, height));
}

/**
 * Moves the window.
 * @param {number} x logical pixels
 * @param {number} y logical pixels
 * @returns {Promise<void>}
 */
export function setWindowPosition(x, y) {
  return windowCall("setPosition", new shell.LogicalPosition(x, y));
}

/**
 * Has the window take the pointer only inside `rects`; clicks elsewhere reach what lies below.
 * @param {{ x: number, y: number, width: number, height: number }[] | null} rects logical
 *   pixels of the content area; null for all of it
 * @returns {Promise<void>}
 */
export function setWindowInputRegion(rects) {
  return windowCall("setInputRegion", rects);
}

/** @returns {Promise<{ width: number, height: number }>} the content area in physical pixels */
export function windowInnerSize() {
  return windowCall("innerSize");
}

/** @returns {Promise<number>} physical pixels per logical pixel */
export function windowScaleFactor() {
  return windowCall("scaleFactor");
}

const FILE_BASE = "app://localhost/file/";
const UNRESERVED = /^[A-Za-z0-9\-._~/]$/;
const encoder = new TextEncoder();

/**
 * Turns a local file path into an address the web view may load as an image, font,
 * audio or fetch source. Every UTF-8 byte outside [A-Za-z0-9-._~/] is percent-encoded,
 * so the result contains no quote, parenthesis, backslash, space, "#" or "?" and is safe
 * inside a URL, a CSS url("...") or an @font-face rule.
 * @param {string} path absolute file path
 * @returns {string}
 */
export function fileUrl(path) {
  let out = "";
  for (const byte of encoder.encode(lexicalPath(String(path)))) {
    const ch = String.fromCharCode(byte);
    out += UNRESERVED.test(ch) ? ch : "%" + byte.toString(16).toUpperCase().padStart(2, "0");
  }
  return FILE_BASE + out;
}

// URL parsers resolve "." and ".." segments (percent-encoded ones too), so a path such as
// "/../../x" would climb out of the file route. Resolve them here the way the file system
// reads a path, where ".." at the root stays at the root.
function lexicalPath(path) {
  const parts = [];
  for (const seg of path.split("/")) {
    if (seg === "" || seg === ".") continue;
    if (seg === "..") parts.pop();
    else parts.push(seg);
  }
  return (path.startsWith("/") ? "/" : "") + parts.join("/");
}

/**
 * Reads a local file through its file URL.
 * @param {string} path absolute file path
 * @returns {Promise<Blob>} the file's bytes; rejects when the file cannot be read
 */
export async function fetchFile(path) {
  const res = await fetch(fileUrl(path));
  // The app scheme may answer without an HTTP status (0); only an error status means unreadable.
  if (res.status >= 400) throw new Error(`cannot read ${path}: ${res.status}`);
  return res.blob();
}
