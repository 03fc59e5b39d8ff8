// The current UI language and the lookups of its strings (ko.js, en.js). Korean is the base:
// the default, and the fallback for anything missing.

import { EN } from "./en.js";
import { KO } from "./ko.js";

/** Languages offered to the user, in menu order. */
export const LANGS = Object.freeze([
  Object.freeze({ code: "ko", label: "한국어" }),
  Object.freeze({ code: "en", label: "English" }),
]);

/** One dictionary per language code. */
export const I18N = Object.freeze({ ko: KO, en: EN });

let lang = "ko";

/**
 * The current language code.
 * @returns {string}
 */
export function getLang() {
  return lang;
}

/**
 * Sets the current language. Any code is kept; one without a dictionary reads as Korean.
 * @param {string} [l] language code; empty or missing selects "ko"
 */
export function setLang(l) {
  lang = l || "ko";
}

/**
 * The dictionary of the current language, or the Korean one when it has none.
 * @returns {object}
 */
export function dict() {
  return Object.hasOwn(I18N, lang) ? I18N[lang] : I18N.ko;
}

/**
 * The text for a key: the current language's entry, else the Korean one, else the key.
 * @param {string} key
 * @returns {*} a text, or the `days` / `styles` structure
 */
export function t(key) {
  const d = dict();
  if (Object.hasOwn(d, key)) return d[key];
  if (Object.hasOwn(I18N.ko, key)) return I18N.ko[key];
  return key;
}

/**
 * t(key) with its first "%s" replaced by the text form of v.
 * @param {string} key
 * @param {*} v
 * @returns {string}
 */
export function fmt(key, v) {
  return String(t(key)).replace("%s", () => String(v));
}
