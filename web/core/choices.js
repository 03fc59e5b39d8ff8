// Controls with a fixed list of choices (selects, segmented buttons, swatches). A stored value
// outside the list (written by hand, by an import or by an earlier version) gets a choice of
// its own: the control shows it, and saving without touching the control keeps it.

import { fmt } from "../i18n/index.js";

/**
 * The choices a control offers for a stored value.
 * @param {ReadonlyArray<*>} choices the control's own choices, in their order
 * @param {*} stored the stored value; undefined or null adds nothing
 * @returns {Array<*>} the choices, with `stored` added when it is not one of them: a number
 *   before the first larger number, anything else at the end
 */
export function withStored(choices, stored) {
  if (stored === undefined || stored === null || choices.includes(stored)) return [...choices];
  const at = typeof stored === "number" ? choices.findIndex((c) => typeof c === "number" && c > stored) : -1;
  const list = [...choices];
  list.splice(at < 0 ? list.length : at, 0, stored);
  return list;
}

/**
 * The label of a stored text value that is none of a control's choices.
 * @param {*} value
 * @returns {string}
 */
export function storedLabel(value) {
  return fmt("storedChoice", value);
}

/**
 * The shorter text of that choice where room is short (a segmented button): the value
 * itself, quoted; the button then carries storedLabel as its name.
 * @param {*} value
 * @returns {string}
 */
export function storedText(value) {
  return `“${value}”`;
}
