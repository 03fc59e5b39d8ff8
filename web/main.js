// Entry of every page: the window's `view` query parameter picks the view to run.

/**
 * The view entry for a page address's query: "notify" and "posedit" have their own views,
 * anything else (missing and empty included) is the settings view. Each view's modules are
 * loaded only by the page that shows it, so a toast never loads the settings view.
 * @param {string} search the query part of the page address, e.g. "?view=notify"
 * @returns {Promise<() => unknown>} the view's init function
 */
export async function viewInit(search) {
  const view = new URLSearchParams(search).get("view");
  if (view === "notify") return (await import("./views/notify.js")).initNotify;
  if (view === "posedit") return (await import("./views/posedit.js")).initPosEdit;
  return (await import("./views/home.js")).initSettings;
}

// No picture, link or selected text is ever dragged into or out of a window.
document.addEventListener("dragstart", (e) => e.preventDefault());

viewInit(location.search).then((init) => init());
