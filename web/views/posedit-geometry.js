// Geometry of the position editor's drags, as pure functions over numbers. Rectangles are
// { left, top, right, bottom } in page pixels; the page covers the work area exactly, so a
// fraction of its width or height is the same fraction of the work area.

/** Smallest toast box a resize can produce, in px. */
export const MIN_TOAST = 24;
/** Smallest message pill a resize can produce, in px. */
export const MIN_PILL = 16;
/** Quick screen positions: left/top, centre/middle, right/bottom. */
export const QUICK_FRACTIONS = Object.freeze([0.12, 0.5, 0.88]);

/** @returns {number} v limited to 0..1 */
export function clamp01(v) {
  return Math.min(1, Math.max(0, v));
}

/** The w × h rectangle centred on (cx, cy). */
export function rectAround(cx, cy, w, h) {
  return { left: cx - w / 2, top: cy - h / 2, right: cx + w / 2, bottom: cy + h / 2 };
}

/** The toast box of a layout: tw × th centred at posX, posY of a W × H page. */
export function toastRect(d, tw, th, W, H) {
  return rectAround(d.posX * W, d.posY * H, tw, th);
}

/**
 * Drags the edges named by dir ("n", "se", "w", ...) of a start rectangle to the pointer,
 * never closer than min to the opposite edge. Width and height are rounded with the edges
 * that were not dragged kept in place; with an aspect (width / height) the height follows
 * the width and grows from the top edge, or from the bottom edge when dir has "n".
 * @returns {{left: number, top: number, w: number, h: number}}
 */
export function resizeRect(start, dir, x, y, min, aspect = 0) {
  let { left, top, right, bottom } = start;
  if (dir.includes("e")) right = Math.max(left + min, x);
  if (dir.includes("w")) left = Math.min(right - min, x);
  if (dir.includes("s")) bottom = Math.max(top + min, y);
  if (dir.includes("n")) top = Math.min(bottom - min, y);
  const w = Math.round(right - left);
  const h = Math.round(aspect > 0 ? (right - left) / aspect : bottom - top);
  return {
    left: dir.includes("w") ? start.right - w : start.left,
    top: dir.includes("n") ? start.bottom - h : start.top,
    w,
    h,
  };
}

/** Moving the toast: its centre goes to the pointer. */
export function moveToast(x, y, W, H) {
  return { posX: clamp01(x / W), posY: clamp01(y / H) };
}

/** Moving the pill: its centre goes to the pointer, kept on the toast box. */
export function movePill(box, x, y) {
  return {
    msgX: clamp01((x - box.left) / (box.right - box.left)),
    msgY: clamp01((y - box.top) / (box.bottom - box.top)),
  };
}

/**
 * Resizing the toast from a handle: new size and the centre that keeps the opposite
 * sides in place.
 * @param {object} start the toast box when the drag began
 * @param {number} aspect width / height to keep, or 0 for a free resize
 */
export function resizeToast(start, dir, x, y, W, H, aspect = 0) {
  const r = resizeRect(start, dir, x, y, MIN_TOAST, aspect);
  return {
    toastW: r.w,
    toastH: r.h,
    posX: clamp01((r.left + r.w / 2) / W),
    posY: clamp01((r.top + r.h / 2) / H),
  };
}

/**
 * Resizing the pill from a handle: new size and centre as fractions of the toast box.
 * @param {object} start the pill's box when the drag began
 * @param {object} box the toast box when the drag began
 */
export function resizePill(start, box, dir, x, y) {
  const r = resizeRect(start, dir, x, y, MIN_PILL);
  return {
    textW: r.w,
    textH: r.h,
    ...movePill(box, r.left + r.w / 2, r.top + r.h / 2),
  };
}
