// Entry of every page: the window's `view` query parameter picks the view to run and the
// stylesheets it needs besides styles/base.css, which index.html links for every page.

import { addStylesheets } from "./core/stylesheets.js";

const VIEWS = {
  settings: {
    styles: ["styles/settings.css"],
    load: async () => (await import("./views/home.js")).initSettings,
  },
  notify: {
    styles: ["styles/toast.css"],
    load: async () => (await import("./views/notify.js")).initNotify,
  },
  posedit: {
    styles: ["styles/toast.css", "styles/settings.css", "styles/posedit.css"],
    load: async () => (await import("./views/posedit.js")).initPosEdit,
  },
};

/**
 * The view for a page address's query: "notify" and "posedit" have their own views, anything
 * else (missing and empty included) is the settings view. Each view's modules and stylesheets
 * are loaded only by the page that shows it, so a toast never loads the settings view.
 * @param {string} search the query part of the page address, e.g. "?view=notify"
 * @returns {{ styles: string[], load: () => Promise<() => unknown> }} the view's stylesheets
 *   and a loader of its init function
 */
export function viewOf(search) {
  const name = new URLSearchParams(search).get("view");
  return Object.hasOwn(VIEWS, name) ? VIEWS[name] : VIEWS.settings;
}

// No picture, link or selected text is ever dragged into or out of a window.
document.addEventListener("dragstart", (e) => e.preventDefault());

const view = viewOf(location.search);
Promise.all([view.load(), addStylesheets(view.styles)]).then(([init]) => init());
