// Gives a test process a browser-like global scope: a jsdom document made from the real
// web/index.html (its module script is not run) at the address of a page of the app. The
// page's files are served at app://localhost/ from web/, as the native side serves them, so
// its stylesheets load and computed styles hold the palettes.

import { readFileSync } from "node:fs";
import jsdom from "jsdom";
import { stylesheetSettled } from "../../../web/core/stylesheets.js";

const { JSDOM, requestInterceptor } = jsdom;
const WEB = new URL("../../../web/", import.meta.url);
const INDEX_HTML = readFileSync(new URL("index.html", WEB), "utf8");
const TYPES = { css: "text/css", js: "text/javascript", png: "image/png", ttf: "font/ttf" };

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

// Answers with the file of web/ for an app://localhost/ address, once hold(path) has
// settled; everything else is not found.
const serveWeb = (hold) =>
  requestInterceptor(async (request) => {
    const url = new URL(request.url);
    const file = new URL("." + url.pathname, WEB);
    const type = TYPES[file.pathname.split(".").pop()];
    if (url.protocol !== "app:" || url.host !== "localhost" || !file.href.startsWith(WEB.href) || !type) {
      return new Response("not found", { status: 404 });
    }
    await hold(url.pathname);
    try {
      return new Response(readFileSync(file), { headers: { "Content-Type": type } });
    } catch {
      return new Response("not found", { status: 404 });
    }
  });

/**
 * Installs a jsdom page as the global scope of this test process.
 * @param {{ url?: string, hold?: (path: string) => Promise<void> | undefined }} [options]
 *   url: the page address; hold: called with the path of each file the page loads, the
 *   file is served once the promise it returns has settled
 * @returns {Promise<import("jsdom").JSDOM>} resolves once the page's stylesheets are in
 */
export async function installDom({ url = "app://localhost/index.html?view=settings", hold = () => {} } = {}) {
  const resources = { interceptors: [serveWeb(hold)] };
  const dom = new JSDOM(INDEX_HTML, { url, pretendToBeVisual: true, resources });
  for (const name of PAGE_GLOBALS) {
    const value = name === "window" ? dom.window : dom.window[name];
    Object.defineProperty(globalThis, name, { value, configurable: true, writable: true });
  }
  await Promise.all([...document.querySelectorAll('link[rel="stylesheet"]')].map(stylesheetSettled));
  return dom;
}
