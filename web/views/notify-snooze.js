// The toast's snooze control: a small button that appears while the pointer is over the
// toast. It never takes focus, so the person's work keeps its keyboard.

import { t } from "../i18n/index.js";

/**
 * Whether a payload names a saved reminder that can be snoozed. A preview of an unsaved
 * reminder comes without an id.
 * @param {object} r toast payload
 * @returns {boolean}
 */
export function canSnooze(r) {
  return typeof r.id === "string" && r.id !== "";
}

/**
 * Makes the control.
 * @param {() => void} onSnooze called on a click; the click does not reach the toast's own
 *   click handling
 * @returns {HTMLButtonElement}
 */
export function snoozeControl(onSnooze) {
  const btn = document.createElement("button");
  btn.type = "button";
  btn.className = "toast-snooze";
  btn.tabIndex = -1;
  labelSnooze(btn);
  btn.addEventListener("mousedown", (e) => e.preventDefault());
  btn.addEventListener("click", (e) => {
    e.stopPropagation();
    onSnooze();
  });
  return btn;
}

/** Words every snooze control on the page in the current language. */
export function relabelSnoozeControls() {
  for (const btn of document.querySelectorAll(".toast-snooze")) labelSnooze(btn);
}

function labelSnooze(btn) {
  btn.textContent = t("snooze");
  btn.setAttribute("aria-label", t("snoozeLabel"));
}
