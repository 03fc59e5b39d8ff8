// The settings page's note for a desktop where no tray host shows the icon: how to get one,
// and how to reach this window until then. Asked when the page starts; the native side also
// tells every later change ("tray-shown"), as a host may come or go while the page is open.

import { invoke, listen } from "../core/ipc.js";
import { t } from "../i18n/index.js";

/** Whether the native side said that no tray host shows the icon. */
let iconHidden = false;

/** Asks whether a tray host shows the icon, and follows what the native side tells later. */
export function watchTray() {
  // Null means the tray has not told yet: its event comes when it does, and an answer
  // overtaken by one must not undo it.
  const follow = (shown) => {
    if (typeof shown !== "boolean") return;
    iconHidden = !shown;
    showTrayNote();
  };
  listen("tray-shown", follow).catch(() => {});
  invoke("get_tray_shown").then(follow, () => {});
}

/**
 * Puts the note at the top of the reminder list (under the pause line, when there is one)
 * while no tray host shows the icon, and takes it away otherwise. The list may just have
 * been rebuilt.
 */
export function showTrayNote() {
  const list = document.querySelector(".page > .group");
  if (!list) return;
  list.querySelector(".tray-note")?.remove();
  if (!iconHidden) return;
  const note = document.createElement("div");
  note.className = "tray-note";
  note.setAttribute("role", "note");
  note.textContent = t("noTrayIcon");
  const paused = list.querySelector(".sched-paused");
  if (paused) paused.after(note);
  else list.prepend(note);
}
