// The on/off switch: a checkbox drawn as a slider and announced as a switch.

import { esc } from "./dom.js";

/**
 * Markup of a switch. Its aria-checked is written here and kept in step by syncSwitches
 * (or by a rebuild of the markup).
 * @param {{ id: string, on: boolean, label: string, attrs?: string }} s
 *   id of the checkbox, its state, its accessible name, further attributes as markup
 * @returns {string}
 */
export function switchMarkup({ id, on, label, attrs = "" }) {
  return (
    `<label class="toggle"><input type="checkbox" role="switch" id="${esc(id)}"${attrs}` +
    ` aria-checked="${on}" aria-label="${esc(label)}"${on ? " checked" : ""}>` +
    '<span class="slider"></span></label>'
  );
}

/**
 * Keeps aria-checked of every switch inside root equal to its checked state.
 * @param {HTMLElement} root
 */
export function syncSwitches(root) {
  root.addEventListener("change", (e) => {
    if (e.target.matches?.('input[role="switch"]')) e.target.setAttribute("aria-checked", String(e.target.checked));
  });
}
