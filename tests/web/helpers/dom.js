// Gives a test process a browser-like global scope: a jsdom document made from the real
// web/index.html (its module script is not run) at the address of a page of the app.

import { readFileSync } from "node:fs";
import { JSDOM } from "jsdom";

const INDEX_HTML = readFileSync(new URL("../../../web/index.html", import.meta.url), "utf8");

// Globals the page modules use. Node's own fetch, Blob, URL and timers stay in place.
const PAGE_GLOBALS = [
  "window",
  "document",
  "location",
  "Image",
  "FileReader",
  "HTMLElement",
  "Node",
  "Event",
  "getComputedStyle",
  "requestAnimationFrame",
  "cancelAnimationFrame",
];

/**
 * Installs a jsdom page as the global scope of this test process.
 * @param {{ url?: string }} [options] the page address
 * @returns {import("jsdom").JSDOM}
 */
export function installDom({ url = "app://localhost/index.html?view=settings" } = {}) {
  const dom = new JSDOM(INDEX_HTML, { url, pretendToBeVisual: true });
  for (const name of PAGE_GLOBALS) {
    const value = name === "window" ? dom.window : dom.window[name];
    Object.defineProperty(globalThis, name, { value, configurable: true, writable: true });
  }
  return dom;
}
