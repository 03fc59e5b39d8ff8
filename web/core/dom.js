// Markup helpers: escaping for text built into HTML, and the inline line icons.

const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/**
 * Makes a value safe to interpolate into markup or a quoted attribute value.
 * @param {*} s any value; null and undefined give ""
 * @returns {string}
 */
export function esc(s) {
  if (s === null || s === undefined) return "";
  return String(s).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/** Inner bodies of the line icons, drawn on a 24 × 24 grid. */
export const ICONS = Object.freeze({
  repeat:
    '<path d="M17 2l4 4-4 4"/><path d="M3 11V9a4 4 0 0 1 4-4h14"/>' +
    '<path d="M7 22l-4-4 4-4"/><path d="M21 13v2a4 4 0 0 1-4 4H3"/>',
  clock: '<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 2"/>',
  music: '<path d="M9 18V5l10-2v13"/><circle cx="6" cy="18" r="3"/><circle cx="16" cy="16" r="3"/>',
  reset: '<path d="M3 12a9 9 0 1 0 3-6.7L3 8"/><path d="M3 3v5h5"/>',
  play: '<path d="M6 4l14 8-14 8z"/>',
});

/**
 * Markup of one inline icon in the surrounding text colour.
 * @param {string} name a key of ICONS; any other name gives an empty frame
 * @returns {string}
 */
export function ic(name) {
  const body = Object.hasOwn(ICONS, name) ? ICONS[name] : "";
  return (
    '<svg class="ic" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2"' +
    ` stroke-linecap="round" stroke-linejoin="round">${body}</svg>`
  );
}
