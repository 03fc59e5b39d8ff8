// The toast drawing and its geometry: picture plus optional message pill.
// Touches no window, so the position editor draws exactly what the toast shows.

import { fileUrl } from "../core/ipc.js";
import { esc } from "../core/dom.js";
import { hexToRgba, contrastText } from "../core/util.js";
import { SHADOW_ROOM } from "./constants.js";

/** Shorter side, in CSS pixels, of a picture toast without toastW/toastH. */
export const AUTO_TARGET = 200;

/**
 * Layout defaults used when neither the reminder nor the theme gives a value; a new reminder
 * starts with them.
 */
export const BUILTIN_TOAST_DEFAULTS = Object.freeze({
  posX: 0.5,
  posY: 0.5,
  msgX: 0.5,
  msgY: 0.5,
  toastW: null,
  toastH: null,
  textW: null,
  textH: null,
  toastLock: true,
  msgScale: 1,
  msgBg: "white",
  msgBgColor: "",
  msgBgOpacity: 1,
  msgAlign: "center",
});

const OLD_ALIGN = new Map([
  ["left", "ml"],
  ["center", "mc"],
  ["right", "mr"],
]);
const JUSTIFY = { t: "flex-start", m: "center", b: "flex-end" };
const ALIGN_ITEMS = { l: "flex-start", c: "center", r: "flex-end" };
const TEXT_ALIGN = { l: "left", c: "center", r: "right" };

function pillText(r) {
  return r.message || r.name || "";
}

function frac(v) {
  return v == null ? 0.5 : v;
}

/**
 * Builds the toast elements for a payload.
 * @param {object} r toast payload (a reminder record)
 * @returns {{root: HTMLElement, img: HTMLImageElement, pill: HTMLElement|null}}
 */
export function buildToast(r) {
  const root = document.createElement("div");
  root.className = "toast";

  const img = document.createElement("img");
  img.className = "toast-img";
  img.alt = "";
  img.draggable = false;
  // A broken picture keeps its space so the pill stays where it was placed.
  img.addEventListener("error", () => {
    img.style.visibility = "hidden";
  });
  img.src = r.imagePath ? fileUrl(r.imagePath) : "memo-bg.png";
  root.appendChild(img);

  const text = pillText(r);
  let pill = null;
  if (text) {
    pill = document.createElement("div");
    pill.className = "toast-pill bg-" + (r.msgBg || "white");
    pill.innerHTML = `<span>${esc(text)}</span>`;
    stylePill(pill, r);
    root.appendChild(pill);
  }
  return { root, img, pill };
}

/**
 * Size of the toast box. An automatic side keeps the picture's aspect with the
 * shorter side equal to target; a picture not loaded yet counts as square.
 * @returns {{tw: number, th: number}}
 */
export function computeToastSize(r, natW, natH, target = AUTO_TARGET) {
  const iw = natW || target;
  const ih = natH || target;
  const k = target / Math.min(iw, ih);
  return {
    tw: r.toastW != null ? r.toastW : Math.round(iw * k),
    th: r.toastH != null ? r.toastH : Math.round(ih * k),
  };
}

/**
 * Bounding box of the toast (0, 0, tw, th) and its pill (pw x ph centred at msgX/msgY), with
 * SHADOW_ROOM around it.
 * @returns {{winW: number, winH: number, offX: number, offY: number, hit: object[]}} box size,
 *   where the toast's top-left corner lies inside it, and the picture's and the pill's
 *   rectangles in the box ({x, y, width, height}): what a click on the toast may land on
 */
export function toastBBox(r, tw, th, pw, ph) {
  const parts = [{ x: 0, y: 0, width: tw, height: th }];
  if (pw > 0 && ph > 0 && pillText(r)) {
    parts.push({ x: frac(r.msgX) * tw - pw / 2, y: frac(r.msgY) * th - ph / 2, width: pw, height: ph });
  }
  const left = Math.min(...parts.map((p) => p.x)) - SHADOW_ROOM.left;
  const top = Math.min(...parts.map((p) => p.y)) - SHADOW_ROOM.top;
  const right = Math.max(...parts.map((p) => p.x + p.width)) + SHADOW_ROOM.right;
  const bottom = Math.max(...parts.map((p) => p.y + p.height)) + SHADOW_ROOM.bottom;
  const offX = Math.round(0 - left);
  const offY = Math.round(0 - top);
  return {
    winW: Math.ceil(right - left),
    winH: Math.ceil(bottom - top),
    offX,
    offY,
    hit: parts.map((p) => ({ ...p, x: p.x + offX, y: p.y + offY })),
  };
}

/** Sets root and picture to tw x th pixels. */
export function sizeToastBox(root, img, tw, th) {
  for (const el of [root, img]) {
    el.style.width = tw + "px";
    el.style.height = th + "px";
  }
}

/**
 * Reads a message alignment: two letters, vertical t/m/b then horizontal l/c/r;
 * the older "left", "center", "right" mean the middle row.
 * @returns {{v: "t"|"m"|"b", h: "l"|"c"|"r"}}
 */
export function normAlign(value) {
  let a = value == null || value === "" ? "mc" : String(value);
  a = OLD_ALIGN.get(a) ?? a;
  const v = "tmb".includes(a[0]) ? a[0] : "m";
  const h = a.length > 1 && "lcr".includes(a[1]) ? a[1] : "c";
  return { v, h };
}

/** Applies a payload's text size, alignment, background, size and place to the pill. */
export function stylePill(pill, r) {
  const scale = typeof r.msgScale === "number" && r.msgScale > 0 ? r.msgScale : 1;
  const { v, h } = normAlign(r.msgAlign);
  const s = pill.style;

  s.fontSize = 15 * scale + "px";
  s.display = "flex";
  s.flexDirection = "column";
  s.justifyContent = JUSTIFY[v];
  s.alignItems = ALIGN_ITEMS[h];
  s.textAlign = TEXT_ALIGN[h];

  const bg = r.msgBg || "white";
  const op = r.msgBgOpacity ?? 1;
  if (bg !== "none") {
    s.padding = `${5 * scale}px ${12 * scale}px`;
    s.borderRadius = 13 * scale + "px";
  }
  if (bg === "white") {
    s.background = `rgba(255, 251, 245, ${op})`;
  } else if (bg === "black") {
    s.background = `rgba(28, 24, 20, ${op})`;
  } else if (bg === "custom" && r.msgBgColor) {
    s.background = hexToRgba(r.msgBgColor, op);
    s.color = contrastText(r.msgBgColor);
    s.boxShadow = "0 2px 8px rgba(60, 40, 20, 0.18)";
  }

  if (r.textW != null) {
    s.width = r.textW + "px";
    s.whiteSpace = "pre-wrap";
    s.overflowWrap = "anywhere";
  }
  if (r.textH != null) s.height = r.textH + "px";

  s.left = frac(r.msgX) * 100 + "%";
  s.top = frac(r.msgY) * 100 + "%";
}

/**
 * The theme's default for a layout member, else the built-in one.
 * @param {string} field layout member name, e.g. "posX"
 * @param {object} [toastDefaults] the settings' toastDefaults
 */
export function defaultFor(field, toastDefaults) {
  if (toastDefaults && typeof toastDefaults === "object" && toastDefaults[field] != null) {
    return toastDefaults[field];
  }
  return BUILTIN_TOAST_DEFAULTS[field];
}
