// Entry of every page: the window's `view` query parameter picks the view to run.

import { initSettings } from "./views/home.js";
import { initNotify } from "./views/notify.js";
import { initPosEdit } from "./views/posedit.js";

/**
 * The view entry for a page address's query: "notify" and "posedit" have their own views,
 * anything else (missing and empty included) is the settings view.
 * @param {string} search the query part of the page address, e.g. "?view=notify"
 * @returns {() => unknown} the view's init function
 */
export function viewInit(search) {
  const view = new URLSearchParams(search).get("view");
  if (view === "notify") return initNotify;
  if (view === "posedit") return initPosEdit;
  return initSettings;
}

// No picture, link or selected text is ever dragged into or out of a window.
document.addEventListener("dragstart", (e) => e.preventDefault());

viewInit(location.search)();
