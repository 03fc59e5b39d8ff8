// Gives a test process a browser-like global scope: a jsdom document made from the real
// web/index.html (its module script is not run) at the address of a page of the app. The
// page's files are served at app://localhost/ from web/, as the native side serves them, so
// its stylesheets load and computed styles hold the palettes.

import { readFileSync } from "node:fs";
import jsdom from "jsdom";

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

// A file of web/ for an app://localhost/ address; everything else is not found.
const serveWeb = requestInterceptor((request) => {
  const url = new URL(request.url);
  const file = new URL("." + url.pathname, WEB);
  const type = TYPES[file.pathname.split(".").pop()];
  if (url.protocol !== "app:" || url.host !== "localhost" || !file.href.startsWith(WEB.href) || !type) {
    return new Response("not found", { status: 404 });
  }
  try {
    return new Response(readFileSync(file), { headers: { "Content-Type": type } });
  } catch {
    return new Response("not found", { status: 404 });
  }
});

// Resolves once every stylesheet link of the document has loaded or failed.
function stylesheetsSettled(document) {
  const links = [...document.querySelectorAll('link[rel="stylesheet"]')].filter((link) => !link.sheet);
  return Promise.all(
    links.map(
      (link) =>
        new Promise((resolve) => {
          link.addEventListener("load", resolve, { once: true });
          link.addEventListener("error", resolve, { once: true });
        }),
    ),
  );
}

/**
 * Installs a jsdom page as the global scope of this test process.
 * @param {{ url?: string }} [options] the page address
 * @returns {Promise<import("jsdom").JSDOM>} resolves once the page's stylesheets are in
 */
export async function installDom({ url = "app://localhost/index.html?view=settings" } = {}) {
  const dom = new JSDOM(INDEX_HTML, { url, pretendToBeVisual: true, resources: { interceptors: [serveWeb] } });
  for (const name of PAGE_GLOBALS) {
    const value = name === "window" ? dom.window : dom.window[name];
    Object.defineProperty(globalThis, name, { value, configurable: true, writable: true });
  }
  await stylesheetsSettled(dom.window.document);
  return dom;
}
