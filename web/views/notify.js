// The toast window's page: renders each payload, fits the transparent window
// around it (or lays it over a dimmed backdrop covering its monitor), and hides the
// window once the toast is clicked, snoozed or its time is up. The page and
// window are reused for every later toast; the native side is told each time
// a toast has left, so it can show the next one it holds.
//
// On every monitor, the page in the "notify" window leads: it keeps the time, plays the
// sound and tells the native side. The pages on the other monitors ("notify-2"...) show the
// same toast, pass a click on to the lead and leave when it does.

import {
  emit,
  hideWindow,
  invoke,
  listen,
  listenWindow,
  parsePayload,
  setWindowPosition,
  setWindowInputRegion,
  setWindowSize,
  showWindow,
  windowLabel,
} from "../core/ipc.js";
import { playSound } from "../core/sound.js";
import { setLang } from "../i18n/index.js";
import { loadSettings, settings } from "../state/settings.js";
import { applyTheme, applyFonts } from "../theme/apply.js";
import { placeBox } from "../theme/placement.js";
import { AUTO_TARGET, buildToast, computeToastSize, sizeToastBox, toastBBox } from "../theme/toast.js";
import { canSnooze, relabelSnoozeControls, snoozeControl } from "./notify-snooze.js";

/** Milliseconds between starting the exit animation and hiding the window. */
export const ANIM_OUT_MS = 180;
/** Automatic shorter side of a dimmed toast. */
const DIM_TARGET = 240;
/** A render not fitted by then (picture slow or broken) is shown anyway, unless a fit is under way. */
const SAFETY_REVEAL_MS = 600;
/** Late layout run that corrects a pill measured before its font arrived. */
const LATE_LAYOUT_MS = 300;
const DEFAULT_DURATION_S = 10;
/** A toast whose time ran out under the pointer leaves this long after the pointer does. */
export const LEAVE_GRACE_MS = 1500;
/** The longest delay setTimeout keeps; a longer one overflows and fires at once. */
const MAX_TIMER_MS = 2 ** 31 - 1;

let renderSeq = 0;
let curRoot = null;
let curFx = "blinker";
let closeTimer = null;
let closeAt = 0; // Date.now() at which the close timer fires
let heldMs = null; // while the pointer rests on the toast: the time it had left
let dismissing = false;
let prefersReduced = false;
let lead = true;
let fittingSeq = 0; // the render whose window is being sized and placed

function animates() {
  return !prefersReduced && curFx !== "none";
}

function appEl() {
  return document.getElementById("app");
}

/** Entry of the toast page. */
export function initNotify() {
  document.body.classList.add("notify-body");
  prefersReduced = Boolean(window.matchMedia?.("(prefers-reduced-motion: reduce)").matches);

  loadSettings()
    .then(() => {
      setLang(settings.language);
      relabelSnoozeControls();
      applyTheme(settings.theme);
      return applyFonts();
    })
    .catch(() => {});

  lead = !/^notify-\d+$/.test(windowLabel());
  if (lead) {
    document.body.addEventListener("click", () => dismiss("done"));
    listen("toast-dismiss", () => dismiss("done")).catch(() => {});
  } else {
    document.body.addEventListener("click", () => emit("toast-dismiss", null).catch(() => {}));
    listen("toast-leaving", () => leave(null)).catch(() => {});
  }

  listenWindow("notify-payload", (payload) => {
    const r = parsePayload(payload);
    if (r) renderNotif(r);
  }).catch(() => {});

  if (window.__PAYLOAD__) renderNotif(window.__PAYLOAD__);
  // Made ready ahead of a toast: one may have been put on show before this page listened.
  else
    invoke("get_toast")
      .then((r) => {
        if (r && renderSeq === 0) renderNotif(r);
      })
      .catch(() => {});
}

/**
 * Seconds until auto-dismiss, 0 or less meaning "until clicked": not a number gives 10; empty
 * text, null and a time beyond the timer's range give 0.
 */
function durationOf(r) {
  const v = r.durationSeconds;
  if (v === "" || v === null) return 0;
  const n = Number(v);
  if (!Number.isFinite(n)) return DEFAULT_DURATION_S;
  return n * 1000 > MAX_TIMER_MS ? 0 : n;
}

function renderNotif(r) {
  const seq = ++renderSeq;
  const dim = r.dim === true;
  document.body.classList.toggle("overlay", dim);

  const { root, img, pill } = buildToast(r);
  if (canSnooze(r)) root.appendChild(snoozeControl(() => snooze(r.id)));
  if (lead) stopTimeUnderPointer(root);
  curRoot = root;
  curFx = r.toastAnim || "blinker";
  dismissing = false;

  const app = appEl();
  app.replaceChildren();
  // Until a layout says where the toast lies, a click anywhere in the window is on it.
  setWindowInputRegion(null).catch(() => {});

  if (dim) {
    const backdrop = document.createElement("div");
    backdrop.className = "overlay-dim";
    backdrop.appendChild(root);
    app.appendChild(backdrop);
    // The window already covers the screen: the toast only goes to its place on it.
    app.style.visibility = "hidden";
    setTimeout(() => revealIf(seq), SAFETY_REVEAL_MS);
    whenReady(img, () => layoutDim(seq, r, root, img));
  } else {
    app.appendChild(root);
    app.style.visibility = "hidden";
    setTimeout(() => {
      if (fittingSeq !== seq) revealIf(seq);
    }, SAFETY_REVEAL_MS);
    whenReady(img, () => fitToWindow(seq, r, root, img, pill));
  }

  clearTimeout(closeTimer);
  closeTimer = null;
  heldMs = null;
  if (!lead) return;
  playSound(r);
  const duration = durationOf(r);
  if (duration > 0) startCloseTimer(duration * 1000);
}

function startCloseTimer(ms) {
  clearTimeout(closeTimer);
  closeAt = Date.now() + ms;
  closeTimer = setTimeout(() => dismiss("unattended"), ms);
}

/**
 * Once the person moves the pointer onto the toast (or its snooze control) its time stands
 * still; it leaves a moment after the pointer does. A pointer that was resting where the toast
 * appeared does not count until it moves. The native side is told, so it does not take the
 * toast's page for dead meanwhile.
 */
function stopTimeUnderPointer(root) {
  let enteredAt = null;
  root.addEventListener("pointerenter", (event) => {
    enteredAt = [event.screenX, event.screenY];
  });
  root.addEventListener("pointermove", (event) => {
    if (root !== curRoot || dismissing || heldMs !== null) return;
    if (enteredAt && event.screenX === enteredAt[0] && event.screenY === enteredAt[1]) return;
    invoke("toast_hover", { hovered: true }).catch(() => {});
    heldMs = closeTimer === null ? Infinity : Math.max(0, closeAt - Date.now());
    clearTimeout(closeTimer);
    closeTimer = null;
  });
  root.addEventListener("pointerleave", () => {
    enteredAt = null;
    if (root !== curRoot || heldMs === null) return;
    invoke("toast_hover", { hovered: false }).catch(() => {});
    if (!dismissing && heldMs !== Infinity) startCloseTimer(Math.max(heldMs, LEAVE_GRACE_MS));
    heldMs = null;
  });
}

/**
 * Runs a layout step once the picture has its natural size, again when the web
 * fonts have loaded and once more after a short delay. Steps are idempotent.
 */
function whenReady(img, step) {
  const loaded = () => img.complete && img.naturalWidth > 0;
  if (loaded()) step();
  else img.addEventListener("load", step, { once: true });
  document.fonts?.ready.then(() => {
    if (loaded()) step();
  });
  setTimeout(() => {
    if (loaded()) step();
  }, LATE_LAYOUT_MS);
}

async function fitToWindow(seq, r, root, img, pill) {
  if (seq !== renderSeq) return;
  const { tw, th } = computeToastSize(r, img.naturalWidth, img.naturalHeight, AUTO_TARGET);
  sizeToastBox(root, img, tw, th);

  const pw = r.textW != null ? r.textW : pill ? pill.offsetWidth : 0;
  const ph = r.textH != null ? r.textH : pill ? pill.offsetHeight : 0;
  const { winW, winH, offX, offY, hit } = toastBBox(r, tw, th, pw, ph);
  root.style.left = offX + "px";
  root.style.top = offY + "px";

  // The toast's own centre goes on the chosen point of its monitor's work area; the
  // whole window then stays on the work area.
  fittingSeq = seq;
  try {
    const area = await workArea();
    if (seq !== renderSeq) return;
    const { x, y } = placeBox(
      { fx: r.posX == null ? 0.5 : r.posX, fy: r.posY == null ? 0.5 : r.posY },
      { dx: offX + tw / 2, dy: offY + th / 2, w: winW, h: winH },
      area,
    );
    await setWindowSize(winW, winH).catch(() => {});
    // The room left for the shadow lets clicks through to the window below.
    await setWindowInputRegion(hit).catch(() => {});
    await setWindowPosition(Math.round(x), Math.round(y)).catch(() => {});
  } finally {
    if (fittingSeq === seq) fittingSeq = 0;
  }
  revealIf(seq);
}

/**
 * The work area of the monitor this window shows on, in logical pixels: as the native side
 * names it, else as the web view sees its screen.
 */
async function workArea() {
  const named = await invoke("toast_area", { label: windowLabel() }).catch(() => null);
  if (named) return named;
  const scr = window.screen;
  return { x: scr.availLeft || 0, y: scr.availTop || 0, w: scr.availWidth, h: scr.availHeight };
}

function layoutDim(seq, r, root, img) {
  if (seq !== renderSeq) return;
  const { tw, th } = computeToastSize(r, img.naturalWidth, img.naturalHeight, DIM_TARGET);
  sizeToastBox(root, img, tw, th);
  // The backdrop covers the monitor: the toast goes on it whole.
  const { x, y } = placeBox(
    { fx: r.posX == null ? 0.5 : r.posX, fy: r.posY == null ? 0.5 : r.posY },
    { dx: tw / 2, dy: th / 2, w: tw, h: th },
    { x: 0, y: 0, w: window.innerWidth, h: window.innerHeight },
  );
  root.style.left = x + tw / 2 + "px";
  root.style.top = y + th / 2 + "px";
  // The enter/exit animations use translate/scale, which compose with this.
  root.style.transform = "translate(-50%, -50%)";
  revealIf(seq);
}

/**
 * Has the whole page painted afresh. Revealed in a page that showed a toast before, a toast is
 * painted again only where its picture lies, and the picture's shadow beyond it stays
 * missing; a moment's layer over the whole page (an opacity just under 1) repaints all of it.
 */
function repaintWhole() {
  const app = appEl();
  app.style.opacity = "0.999";
  requestAnimationFrame(() => {
    app.style.opacity = "";
  });
}

/** Shows the render's content and has its window put on the screen, where it now is. */
function revealIf(seq) {
  // A toast already leaving is not brought back by a late layout run.
  if (seq !== renderSeq || dismissing) return;
  appEl().style.visibility = "visible";
  repaintWhole();
  if (animates()) curRoot.classList.add("fx-" + curFx, "anim-in");
  showWindow().catch(() => {});
}

// The reminder comes back later; this toast leaves as on a click.
function snooze(id) {
  if (dismissing) return;
  invoke("snooze_reminder", { id }).catch(() => {});
  dismiss("snoozed");
}

/** @param {"done" | "unattended" | "snoozed"} how clicked, its time ran out, or snoozed */
function dismiss(how) {
  leave(how);
}

/**
 * The toast leaves with its exit animation. The lead takes the pages on other monitors along
 * and then tells the native side how it ended (`how`); those pages (`how` null) only hide
 * their windows.
 */
function leave(how) {
  if (dismissing) return;
  dismissing = true;
  if (how) emit("toast-leaving", null).catch(() => {});
  clearTimeout(closeTimer);
  closeTimer = null;

  const seq = renderSeq;
  const hide = () => {
    // A payload that arrived during the exit animation owns the window now: this toast
    // was replaced, it did not leave.
    if (seq !== renderSeq) return;
    const hidden = hideWindow().catch(() => {});
    if (how) hidden.then(() => invoke("toast_done", { how })).catch(() => {});
  };
  if (curRoot && animates()) {
    curRoot.classList.remove("anim-in");
    curRoot.classList.add("fx-" + curFx, "anim-out");
    setTimeout(hide, ANIM_OUT_MS);
  } else {
    hide();
  }
}
