// Pure helpers for colours, file paths and time entry. No markup, no state, no native calls.

const DARK_TEXT = "#5a3b22";
const LIGHT_TEXT = "#fff8ef";

// Red, green and blue of a colour text with its first "#" already removed: 3 digits are
// doubled, then the leading hex digits are read as an integer taken to 32 bits (its last
// 8 digits); text without a leading digit gives black.
function channels(text) {
  const full = text.length === 3 ? [...text].map((c) => c + c).join("") : text;
  const digits = /^[0-9a-fA-F]*/.exec(full)[0].slice(-8);
  const n = digits ? parseInt(digits, 16) : 0;
  return [(n >>> 16) & 255, (n >>> 8) & 255, n & 255];
}

/**
 * Converts a hex colour ("#abc", "aabbcc", ...) and an alpha into "rgba(r, g, b, a)".
 * @param {string} hex
 * @param {number} a alpha, written in its shortest decimal form
 * @returns {string}
 */
export function hexToRgba(hex, a) {
  const [r, g, b] = channels(String(hex).replace("#", ""));
  return `rgba(${r}, ${g}, ${b}, ${a})`;
}

/**
 * Picks a legible text colour for a background colour: dark brown on light colours
 * (luminance above 0.6, or no colour), light cream otherwise.
 * @param {string} [hex]
 * @returns {string}
 */
export function contrastText(hex) {
  const text = String(hex ?? "").replace("#", "");
  if (text === "") return DARK_TEXT;
  const [r, g, b] = channels(text);
  // Luminance (0.299 r + 0.587 g + 0.114 b) / 255 > 0.6, in integers so 0.6 itself is exact.
  return 299 * r + 587 * g + 114 * b > 153000 ? DARK_TEXT : LIGHT_TEXT;
}

/**
 * The last segment of a path, split at "/" and "\"; empty when the path ends in a separator.
 * @param {string} p
 * @returns {string}
 */
export function fileName(p) {
  return String(p ?? "")
    .split(/[/\\]/)
    .pop();
}

/**
 * Turns loose time entry ("9:05", "930", "18 : 00") into "HH:MM", or null when unusable.
 * Only the digits count: the last two are the minutes, the one or two before them the hours.
 * @param {string} [s]
 * @returns {string|null}
 */
export function normTime(s) {
  if (s === null || s === undefined) return null;
  const digits = String(s).replace(/[^0-9]/g, "");
  if (digits.length < 3 || digits.length > 4) return null;
  const h = Number(digits.slice(0, -2));
  const m = Number(digits.slice(-2));
  if (h > 23 || m > 59) return null;
  return `${String(h).padStart(2, "0")}:${String(m).padStart(2, "0")}`;
}
