// The one door to the native side. No other module touches window.__BLINKER__;
// replacing the native bridge means editing this file alone.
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
//     label                       "settings" | "notify" | "posedit"
//     show(), hide(), close(), minimize(), startDragging()                  -> Promise<void>
//     setSize(new LogicalSize(w, h)), setPosition(new LogicalPosition(x, y)),
//     setAlwaysOnTop(bool)                                                  -> Promise<void>
//     innerSize()                 -> Promise<{ width, height }>, physical pixels of the content area
//     scaleFactor()               -> Promise<number>, physical pixels per logical pixel
//     onResized(handler)          handler({ payload: { width, height } }) physical -> Promise<unlisten>
//     listen(event, handler)      events delivered to this window -> Promise<unlisten>
//   }
//
// "notify-payload" and "posedit-init" carry a JSON string as payload. Local files are served
// at app://localhost/file/<percent-encoded absolute path>.

/** The injected shell object, read once when this module loads. */
export const shell = window.__BLINKER__;

const FILE_BASE = "app://localhost/file/";
const UNRESERVED = /^[A-Za-z0-9\-._~/]$/;
const encoder = new TextEncoder();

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
