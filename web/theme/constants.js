// The fixed vocabulary of appearance: themes, body fonts, UI sizes, home window geometry, emoji.
// The palettes themselves are rules of styles/base.css; apply.js reads their colours from the page.

import { dict, getLang } from "../i18n/index.js";

/** Theme ids in swatch order; "white" is the default palette of the document root. */
export const THEMES = Object.freeze(["white", "strawberry", "berry", "melon", "lemon", "soda", "black"]);

/** Theme display names per UI language. */
export const THEME_NAMES = Object.freeze({
  ko: Object.freeze({
    white: "푸딩",
    strawberry: "딸기",
    berry: "베리",
    melon: "멜론",
    lemon: "레몬",
    soda: "소다",
    black: "블랙",
  }),
  en: Object.freeze({
    white: "Pudding",
    strawberry: "Strawberry",
    berry: "Berry",
    melon: "Melon",
    lemon: "Lemon",
    soda: "Soda",
    black: "Black",
  }),
});

/** Swatch colour per theme. */
export const THEME_DOT = Object.freeze({
  white: "#f6e7c1",
  strawberry: "#f59ab2",
  berry: "#bf9ce0",
  melon: "#5fd08f",
  lemon: "#f0d24e",
  soda: "#7fd0f0",
  black: "#2b2b2b",
});

/** The settings window's title colour while `titleColor` is empty. */
export const DEFAULT_TITLE_COLOR = "#614630";

/**
 * Built-in body fonts in menu order; the id is the CSS family and the stored `bodyFont`, the
 * names are per UI language.
 */
export const FONTS = Object.freeze(
  [
    ["Gaegu", "Gaegu 개구", "Gaegu"],
    ["Nanum Pen Script", "나눔손글씨 펜", "Nanum Pen Script"],
    ["Gamja Flower", "감자꽃", "Gamja Flower"],
    ["Dongle", "Dongle 동글", "Dongle"],
    ["Jua", "주아", "Jua"],
  ].map(([id, ko, en]) => Object.freeze({ id, names: Object.freeze({ ko, en }) })),
);

/** The family used wherever `bodyFont` is empty. */
export const DEFAULT_BODY_FONT = "Gamja Flower";

/**
 * Room, in CSS pixels, the window leaves around the toast and its pill for their shadows:
 * the picture's drop shadow (0 6px 14px, styles/toast.css) is a blur of deviation 7 px, seen
 * to three deviations: 21 px to the sides, 15 above and 27 below, and a pixel more for
 * rounding.
 */
export const SHADOW_ROOM = Object.freeze({ top: 16, right: 22, bottom: 28, left: 22 });

/** UI size ids in order, and their zoom factors (any other size counts as 1). */
export const UI_SIZES = Object.freeze(["s", "m", "l"]);
/** Where toasts appear: the monitor in use (the default), the primary one, or every one. */
export const TOAST_MONITORS = Object.freeze(["working", "primary", "every"]);
export const UI_SCALE = Object.freeze({ s: 1, m: 1.15, l: 1.3 });

// The settings window's size. The native window is built with these numbers too: the build
// reads the `export const HOME_… = <integer>;` lines below (native/core/CMakeLists.txt), so
// each stays on one line.

/** The settings window's layout width in CSS pixels at scale 1, and its smallest width. */
export const HOME_BASE_W = 384;
/** Its largest width in logical pixels: room for the layout at the largest UI size. */
export const HOME_MAX_W = 500;
/** Its default CSS height: the default background (1149 × 1281) at 384 pixels wide. */
export const HOME_DEFAULT_H = 428;
/** The window's height limits in logical pixels, whatever the UI size. */
export const HOME_MIN_H = 390;
export const HOME_MAX_H = 1400;

/**
 * A window height within HOME_MIN_H … HOME_MAX_H.
 * @param {number} h logical pixels
 * @returns {number}
 */
export function clampHomeHeight(h) {
  return Math.max(HOME_MIN_H, Math.min(h, HOME_MAX_H));
}

/** The reminder editor's emoji choices, in order. */
// prettier-ignore
export const EMOJIS = Object.freeze([
  "💧", "🚰", "🥛", "☕", "🍵", "🧘", "🏃", "🚶", "💪", "🤸", "💊", "🩹",
  "🦷", "🪥", "👀", "🛌", "💤", "😴", "🍱", "🥗", "🍎", "🥦", "🍌", "🧴",
  "🌿", "📖", "🧠", "❤️", "✅", "⏰", "🔔", "🌸", "☀️", "🌙", "🪟", "🧹",
]);

/**
 * A theme's display name in the current UI language (Korean for a language without names).
 * @param {string} id theme id
 * @returns {string} the name, or the id itself when unknown
 */
export function themeName(id) {
  const lang = getLang();
  const names = Object.hasOwn(THEME_NAMES, lang) ? THEME_NAMES[lang] : THEME_NAMES.ko;
  return Object.hasOwn(names, id) ? names[id] : id;
}

/**
 * A built-in font's name in the current UI language; Korean for a language without names.
 * @param {{names: object}} font an entry of FONTS
 * @returns {string}
 */
export function fontName(font) {
  const lang = getLang();
  return Object.hasOwn(font.names, lang) ? font.names[lang] : font.names.ko;
}

/**
 * The label of a toast style key in the current UI language.
 * @param {string} k style key, e.g. "image"
 * @returns {string} the label, or k itself when absent
 */
export function styleLabel(k) {
  const styles = dict().styles;
  return Object.hasOwn(styles, k) ? styles[k] : k;
}
