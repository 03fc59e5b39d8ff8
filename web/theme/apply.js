// Turns the appearance fields of the live settings into what the page shows: CSS custom
// properties, attributes and inline styles, plus the current window's size and level.
// Functions that read settings do nothing until they are loaded.

import { fetchFile, fileUrl, setWindowAlwaysOnTop, setWindowSize } from "../core/ipc.js";
import { hexToRgba } from "../core/util.js";
import { notifyChanged, persist, settings, THEME_FIELDS } from "../state/settings.js";
import {
  clampHomeHeight,
  DEFAULT_BODY_FONT,
  DEFAULT_TITLE_COLOR,
  HOME_BASE_W,
  HOME_DEFAULT_H,
  THEMES,
  UI_SCALE,
} from "./constants.js";

const DEFAULT_HOME_BG = "home-bg.png";
const DEFAULT_SCRIM = 0.5;

const root = () => document.documentElement;

function own(table, key) {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

// A CSS string token: user-supplied names stay inside their quotes.
function cssString(s) {
  return `"${String(s)
    .replace(/[\\"]/g, "\\$&")
    .replace(/[\n\r\f]/g, "\\a ")}"`;
}

// A colour of the palette the page shows (styles/base.css), e.g. "--card"; applyTheme chose it.
function paletteColor(name) {
  return getComputedStyle(root()).getPropertyValue(name).trim();
}

// Window operations are fire-and-forget; a failure is ignored.
function windowOp(operation) {
  operation.catch(() => {});
}

/**
 * Selects the colour theme through the root's data-theme attribute.
 * @param {string} [theme] theme id; empty selects "white"
 */
export function applyTheme(theme) {
  root().setAttribute("data-theme", theme || "white");
}

let fontSeq = 0;

/**
 * Writes one @font-face rule per custom font into the "custom-fonts" style element and
 * applies the chosen body font once it has loaded (or failed to), so text never flashes in
 * the fallback font.
 * @returns {Promise<void>} resolves when --bodyfont is set
 */
export function applyFonts() {
  if (!settings) return Promise.resolve();
  const familyByPath = new Map();
  const rules = (settings.customFonts || []).map((font, i) => {
    familyByPath.set(font.path, `CF_${i}`);
    return `@font-face { font-family: "CF_${i}"; src: url("${fileUrl(font.path)}"); font-display: swap; }`;
  });
  let style = document.getElementById("custom-fonts");
  if (!style) {
    style = document.createElement("style");
    style.id = "custom-fonts";
    document.head.appendChild(style);
  }
  style.textContent = rules.join("\n");

  const chosen = settings.bodyFont || DEFAULT_BODY_FONT;
  const family = cssString(familyByPath.get(chosen) ?? chosen);
  // Only the latest call may set the family: an earlier, slower font load must not win.
  const seq = ++fontSeq;
  const set = () => {
    if (seq === fontSeq) root().style.setProperty("--bodyfont", family);
  };
  if (!document.fonts) {
    set();
    return Promise.resolve();
  }
  return Promise.resolve()
    .then(() => document.fonts.load(`16px ${family}`))
    .catch(() => {})
    .then(set);
}

/** Paints the settings window's background: picture, default picture, plain colour or theme colour. */
export function applyHomeBg() {
  if (!settings) return;
  const body = document.body.style;
  body.backgroundSize = "100% auto";
  body.backgroundRepeat = settings.homeBgRepeat === true ? "repeat-y" : "no-repeat";
  const scrim = String(settings.homeBgScrim ?? DEFAULT_SCRIM);
  if (settings.homeBg) {
    body.backgroundImage = `url("${fileUrl(settings.homeBg)}")`;
    body.backgroundColor = "";
    body.setProperty("--scrim", scrim);
  } else if (settings.homeBgDefault === true) {
    body.backgroundImage = `url("${DEFAULT_HOME_BG}")`;
    body.backgroundColor = "";
    body.setProperty("--scrim", scrim);
  } else {
    body.backgroundImage = "none";
    // Cleared first: the style object ignores an unusable colour and would keep the old one.
    body.backgroundColor = "";
    if (settings.homeBgColor) body.backgroundColor = settings.homeBgColor;
    body.setProperty("--scrim", "0");
  }
}

/**
 * Sets --list-bg from `listColor` (else the card colour of a known theme, else white) and
 * `listOpacity`.
 */
export function applyListColor() {
  if (!settings) return;
  const card = THEMES.includes(settings.theme) ? paletteColor("--card") : "";
  const base = settings.listColor || card || "#ffffff";
  root().style.setProperty("--list-bg", hexToRgba(base, settings.listOpacity ?? 1));
}

/** Sets --list-font-color, or removes it so the theme's text colour applies. */
export function applyListFontColor() {
  if (!settings) return;
  if (settings.listFontColor) root().style.setProperty("--list-font-color", settings.listFontColor);
  else root().style.removeProperty("--list-font-color");
}

/** Sets --title-color; the value "theme" takes the current theme's accent. */
export function applyTitleColor() {
  if (!settings) return;
  let color = settings.titleColor || DEFAULT_TITLE_COLOR;
  if (color === "theme") color = paletteColor("--accent");
  root().style.setProperty("--title-color", color);
}

/** Zooms the document by the UI size and sizes the current window to match. */
export function applyUiScale() {
  if (!settings) return;
  const scale = own(UI_SCALE, settings.uiSize) ?? 1;
  root().style.setProperty("zoom", String(scale));
  const cssH = settings.homeHeight || HOME_DEFAULT_H;
  const w = Math.round(HOME_BASE_W * scale);
  const h = clampHomeHeight(Math.round(cssH * scale));
  windowOp(setWindowSize(w, h));
}

/** Sets the current window's always-on-top state from `alwaysOnTop` (absent is false). */
export function applyAlwaysOnTop() {
  if (!settings) return;
  const onTop = settings.alwaysOnTop === true;
  windowOp(setWindowAlwaysOnTop(onTop));
}

/**
 * Snaps `homeHeight` to the home background's aspect ratio, saves, and re-applies the scale.
 * A picture that fails to load or has no size changes nothing.
 * @returns {Promise<void>} resolves when the picture has been handled
 */
export function fitHomeToImage() {
  if (!settings) return Promise.resolve();
  const img = new Image();
  return new Promise((resolve) => {
    img.onload = () => {
      if (img.naturalWidth > 0 && img.naturalHeight > 0) {
        settings.homeHeight = clampHomeHeight(Math.round((HOME_BASE_W * img.naturalHeight) / img.naturalWidth));
        persist();
        applyUiScale();
      }
      resolve();
    };
    img.onerror = () => resolve();
    img.src = settings.homeBg ? fileUrl(settings.homeBg) : DEFAULT_HOME_BG;
  });
}

/**
 * Reads a local file into a data: URL.
 * @param {string} path absolute file path
 * @returns {Promise<string>} rejects when the file cannot be read
 */
export async function fileToDataUrl(path) {
  const blob = await fetchFile(path);
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

const isString = (v) => typeof v === "string";
const isBoolean = (v) => typeof v === "boolean";
const isNumber = (v) => typeof v === "number" && Number.isFinite(v);
const isFontList = (v) =>
  Array.isArray(v) && v.every((f) => f !== null && typeof f === "object" && isString(f.name) && isString(f.path));

// The JSON type each theme field has in the settings record. The native side refuses a whole
// record with one wrongly typed field, so such a value must never reach the live settings:
// every later save of this window would be refused too.
const THEME_FIELD_FITS = {
  theme: isString,
  bodyFont: isString,
  customFonts: isFontList,
  homeBg: isString,
  homeBgColor: isString,
  homeBgDefault: isBoolean,
  homeBgRepeat: isBoolean,
  homeBgScrim: isNumber,
  titleColor: isString,
  listFontColor: isString,
  listColor: isString,
  listOpacity: isNumber,
  uiSize: isString,
  homeHeight: isNumber,
  toastDefaults: () => true,
};

/**
 * Applies a theme document: copies every THEME_FIELDS member it carries into the settings
 * (a member whose type does not fit its field is skipped; other members are ignored),
 * saves, re-applies the appearance and announces the change. Anything but a plain object is
 * ignored.
 * @param {object} d the theme document
 */
export function applyThemeData(d) {
  if (d === null || typeof d !== "object" || Array.isArray(d)) return;
  for (const key of THEME_FIELDS) {
    if (Object.hasOwn(d, key) && d[key] !== undefined && THEME_FIELD_FITS[key](d[key])) {
      settings[key] = d[key];
    }
  }
  persist();
  applyTheme(settings.theme);
  applyFonts();
  applyHomeBg();
  applyTitleColor();
  applyListColor();
  applyListFontColor();
  applyUiScale();
  notifyChanged();
}
