// The position editor's page. Its window lies exactly over the work area, so the toast is
// drawn here at its real size and place: the user drags and resizes the toast and its
// message pill, fine-tunes them in the panel, and × hands the layout back in the
// application-wide event "posedit-done" and closes the window. Escape leaves without keeping
// anything: the event then carries null.

import { esc } from "../core/dom.js";
import { editableText } from "../core/editable-text.js";
import {
  closeWindow,
  emit,
  invoke,
  listenWindow,
  parsePayload,
  setWindowPosition,
  setWindowSize,
} from "../core/ipc.js";
import { fmt, setLang, t } from "../i18n/index.js";
import { loadSettings, settings } from "../state/settings.js";
import { applyFonts, applyTheme } from "../theme/apply.js";
import { BUILTIN_TOAST_DEFAULTS, buildToast, computeToastSize, sizeToastBox, stylePill } from "../theme/toast.js";
import { movePill, moveToast, rectAround, resizePill, resizeToast, toastRect } from "./posedit-geometry.js";
import { closeOpenPopover, closePopoversUnless, panelHtml, syncPanel, wirePanel } from "./posedit-panel.js";

/** Layout members given their built-in value when the start data has none. */
const DEFAULTED_AT_START = ["posX", "posY", "msgX", "msgY", "msgScale", "toastLock"];
const TOAST_HANDLES = ["nw", "ne", "sw", "se", "n", "e", "s", "w"];
const PILL_HANDLES = ["nw", "ne", "sw", "se"];
/** Pill styling members that are handed back only when they have been set. */
const OPTIONAL_MEMBERS = ["msgBg", "msgBgColor", "msgBgOpacity", "msgAlign"];

let d = {};
let natW = 0;
let natH = 0;
let drag = null;
let els = null; // { wrap, root, img, pill, panel } of the current render
let editing = false;
let wired = false;
let booted = false;
let startData = null; // the latest "posedit-init" data that arrived before the first start
let monitors = []; // every monitor's work area { x, y, w, h }, to move the editor to
let onMonitor = -1; // which of them the editor lies over

/**
 * The working record for start data: a shallow copy of its reminder with the layout
 * defaults filled in where a member is null or missing.
 * @param {object} [data] { reminder, area }
 */
export function workingRecord(data) {
  const reminder = data?.reminder;
  const r = reminder && typeof reminder === "object" ? { ...reminder } : {};
  for (const key of DEFAULTED_AT_START) r[key] ??= BUILTIN_TOAST_DEFAULTS[key];
  return r;
}

/**
 * The "posedit-done" payload: every layout member, sizes null while automatic, the
 * optional pill styling members only when set, and the pill text.
 * @param {object} r working record
 */
export function doneResult(r) {
  const out = {
    posX: r.posX,
    posY: r.posY,
    toastW: r.toastW ?? null,
    toastH: r.toastH ?? null,
    toastLock: r.toastLock === true,
    msgX: r.msgX,
    msgY: r.msgY,
    textW: r.textW ?? null,
    textH: r.textH ?? null,
    msgScale: r.msgScale,
  };
  for (const key of OPTIONAL_MEMBERS) if (r[key] !== undefined) out[key] = r[key];
  out.dim = r.dim === true;
  out.message = r.message ?? "";
  return out;
}

/** Entry of the position editor page. */
export function initPosEdit() {
  document.body.classList.add("posedit-body");
  if (!wired) {
    wired = true;
    document.addEventListener("mousedown", onDown);
    document.addEventListener("mousemove", onMove);
    // The drag ends where the button came up, even if the last moves before it were merged
    // away or are still on their way.
    document.addEventListener("mouseup", (e) => {
      onMove(e);
      drag = null;
    });
    document.addEventListener("keydown", onKey);
    listenWindow("posedit-init", restart).catch(() => {});
  }
  loadSettings()
    .then(() => {
      setLang(settings.language);
      applyTheme(settings.theme);
      return applyFonts();
    })
    .catch(() => {})
    .then(() => {
      booted = true;
      start(startData ?? window.__POSEDIT__ ?? {});
    });
}

function restart(payload) {
  const data = parsePayload(payload);
  if (!data) return;
  if (booted) start(data);
  else startData = data;
}

/** The index of the area among the monitors' work areas; -1 when it is none of them. */
export function monitorIndex(list, area) {
  return list.findIndex((m) => m && area && m.x === area.x && m.y === area.y && m.w === area.w && m.h === area.h);
}

function start(data) {
  d = workingRecord(data);
  monitors = Array.isArray(data.monitors) ? data.monitors : [];
  // Put where the compositor chose, the editor is on none of them in particular.
  onMonitor = data.placedByCompositor === true ? -1 : monitorIndex(monitors, data.area);
  natW = 0;
  natH = 0;
  drag = null;
  render();
}

// Corner handles have two letters; the edge ones are hidden while the ratio is locked.
const handles = (dirs) =>
  dirs
    .map((dir) => `<div class="posedit-handle h-${dir}${dir.length === 1 ? " edge" : ""}" data-dir="${dir}"></div>`)
    .join("");

function render() {
  const app = document.getElementById("app");
  editing = false;
  app.innerHTML =
    '<div class="posedit-grid"></div>' +
    (d.dim === true ? '<div class="posedit-dim"></div>' : "") +
    `<div class="posedit-hint">${esc(t("peHint"))}</div>` +
    monitorsHtml() +
    `<button class="posedit-x" id="pe-x" title="${esc(t("save"))}" aria-label="${esc(t("save"))}">×</button>` +
    `<div class="posedit-toast" id="pe-toast">${handles(TOAST_HANDLES)}</div>` +
    panelHtml();

  const { root, img, pill } = buildToast(d);
  const wrap = app.querySelector("#pe-toast");
  wrap.prepend(root);
  const panel = app.querySelector("#pe-panel");
  els = { wrap, root, img, pill, panel };

  app.querySelector("#pe-x").addEventListener("click", () => finish(doneResult(d)));
  for (const button of app.querySelectorAll(".posedit-monitors button")) {
    button.addEventListener("click", () => moveToMonitor(Number(button.dataset.i)));
  }
  if (pill) wirePill(pill, pill.querySelector("span"));
  wirePanel(panel, d, {
    natural: () => [natW, natH],
    layout,
    restylePill,
    render,
    toastDefaults: () => settings?.toastDefaults,
  });

  const seen = els;
  const loaded = () => {
    if (els !== seen || !(img.naturalWidth > 0)) return;
    natW = img.naturalWidth;
    natH = img.naturalHeight;
    layout();
  };
  // Rendered again for the same picture (dim switched): its size is known already.
  if (natW > 0) layout();
  if (img.complete && img.naturalWidth > 0) loaded();
  else img.addEventListener("load", loaded, { once: true });
}

function wirePill(pill, span) {
  pill.insertAdjacentHTML("beforeend", handles(PILL_HANDLES));
  pill.addEventListener("dblclick", () => {
    editing = true;
    span.contentEditable = "true";
    span.focus();
    window.getSelection()?.selectAllChildren(span);
  });
  const endEditing = () => {
    if (!editing) return;
    editing = false;
    span.contentEditable = "false";
    // Shift+Enter breaks the line: kept as "\n", as the editor's message field holds it.
    d.message = editableText(span).trim();
    // The toast shows the name when the message is empty.
    span.textContent = d.message || d.name || "";
    layout();
  };
  span.addEventListener("keydown", (e) => {
    // Escape, too, only ends the editing here; it does not leave the editor.
    if ((e.key === "Enter" && !e.shiftKey) || e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      endEditing();
      span.blur();
    }
  });
  span.addEventListener("blur", endEditing);
}

// With more than one monitor: a button for each, the one under the editor pressed.
function monitorsHtml() {
  if (monitors.length < 2) return "";
  const buttons = monitors.map((_, i) => {
    const name = fmt("peMonitor", i + 1);
    return (
      `<button class="${i === onMonitor ? "on" : ""}" data-i="${i}" aria-pressed="${i === onMonitor}"` +
      ` title="${esc(name)}" aria-label="${esc(name)}">${i + 1}</button>`
    );
  });
  return `<div class="posedit-monitors" role="group" aria-label="${esc(t("peMonitors"))}">${buttons.join("")}</div>`;
}

// The editor moves to another monitor; the layout, in fractions, follows the new page size.
function moveToMonitor(i) {
  const area = monitors[i];
  if (!area || i === onMonitor) return;
  onMonitor = i;
  // Where the compositor places the editor, the native side names the monitor to it.
  invoke("pos_editor_moved", { area }).catch(() => {});
  setWindowSize(area.w, area.h)
    .then(() => setWindowPosition(area.x, area.y))
    .catch(() => {});
  for (const button of document.querySelectorAll(".posedit-monitors button")) {
    const on = Number(button.dataset.i) === i;
    button.classList.toggle("on", on);
    button.setAttribute("aria-pressed", String(on));
  }
}

/** Gives the pill the classes and inline style of the working record, from scratch. */
function restylePill() {
  const { pill } = els;
  if (!pill) return;
  pill.className = "toast-pill bg-" + (d.msgBg || "white");
  pill.style.cssText = "";
  stylePill(pill, d);
}

function layout(sync = true) {
  const { wrap, root, img, panel } = els;
  const { tw, th } = computeToastSize(d, natW, natH);
  sizeToastBox(root, img, tw, th);
  restylePill();
  wrap.style.left = d.posX * 100 + "%";
  wrap.style.top = d.posY * 100 + "%";
  wrap.classList.toggle("locked", d.toastLock === true);
  if (sync) syncPanel(panel, d, tw, th);
}

// Every session ends with one "posedit-done", so the reminder editor's one-time listener
// ends too; null hands nothing back.
function finish(result) {
  emit("posedit-done", result)
    .catch(() => {})
    .then(closeWindow)
    .catch(() => {});
}

// Escape closes an open pop-over first, and else leaves without keeping the changes.
function onKey(e) {
  if (e.key !== "Escape" || !els) return;
  e.preventDefault();
  if (!closeOpenPopover()) finish(null);
}

const page = () => ({ W: window.innerWidth, H: window.innerHeight });

function onDown(e) {
  closePopoversUnless(e.target);
  if (editing || e.button !== 0 || !els) return;
  const target = e.target;
  if (!target?.closest || target.closest("#pe-panel, #pe-x")) return;

  const { W, H } = page();
  const { tw, th } = computeToastSize(d, natW, natH);
  const box = toastRect(d, tw, th, W, H);
  const handle = target.closest(".posedit-handle");
  const onPill = els.pill && els.pill.contains(target);

  if (handle && onPill) {
    const { pill } = els;
    d.textW ??= Math.round(pill.offsetWidth);
    d.textH ??= Math.round(pill.offsetHeight);
    const cx = box.left + d.msgX * tw;
    const cy = box.top + d.msgY * th;
    drag = { mode: "pill-size", dir: handle.dataset.dir, start: rectAround(cx, cy, d.textW, d.textH), box };
  } else if (handle) {
    d.toastW ??= Math.round(tw);
    d.toastH ??= Math.round(th);
    const start = toastRect(d, d.toastW, d.toastH, W, H);
    drag = { mode: "toast-size", dir: handle.dataset.dir, start };
  } else if (onPill) {
    drag = { mode: "pill-move", box };
  } else {
    drag = { mode: "toast-move" };
    // A press beside the toast brings its centre to the pointer at once.
    if (!els.wrap.contains(target)) Object.assign(d, moveToast(e.clientX, e.clientY, W, H));
  }
  layout();
}

function onMove(e) {
  if (!drag) return;
  e.preventDefault();
  const { W, H } = page();
  const x = e.clientX;
  const y = e.clientY;
  if (drag.mode === "toast-move") {
    Object.assign(d, moveToast(x, y, W, H));
  } else if (drag.mode === "pill-move") {
    Object.assign(d, movePill(drag.box, x, y));
  } else if (drag.mode === "toast-size") {
    Object.assign(d, resizeToast(drag.start, drag.dir, x, y, W, H, lockedAspect(drag.start)));
  } else {
    Object.assign(d, resizePill(drag.start, drag.box, drag.dir, x, y));
  }
  layout();
}

// Width / height the toast keeps while resized, or 0 when its ratio is free.
function lockedAspect(start) {
  if (d.toastLock !== true) return 0;
  if (natW > 0 && natH > 0) return natW / natH;
  return (start.right - start.left) / (start.bottom - start.top);
}
