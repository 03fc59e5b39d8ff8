// The position editor: drag geometry (web/views/posedit-geometry.js) and the page
// (web/views/posedit.js, web/views/posedit-panel.js) on a 1024 x 768 jsdom window.

import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";
import { flush, loadPicture } from "./helpers/notify-page.js";

await installDom({ url: "app://localhost/index.html?view=posedit" });
const SETTINGS = { language: "en", theme: "choco", bodyFont: "", customFonts: [] };
let settingsAnswer = () => SETTINGS;
const fake = installFakeShell({ label: "posedit", commands: { get_settings: () => settingsAnswer() } });
const geometry = await import("../../web/views/posedit-geometry.js");
const { fmt } = await import("../../web/i18n/index.js");
const { initPosEdit } = await import("../../web/views/posedit.js");

const W = 1024;
const H = 768;
const $ = (sel) => document.querySelector(sel);
const wrap = () => $("#pe-toast");
const pill = () => $("#pe-toast .toast-pill");
const px = (v) => Number.parseFloat(v);
const SAMPLE = { name: "물 마시기", message: "물 한 잔 💧", imagePath: "" };

function mouse(type, target, x, y) {
  target.dispatchEvent(new window.MouseEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y }));
}

/** Drags from (x0, y0) on target to (x1, y1). */
function dragFrom(target, [x0, y0], [x1, y1]) {
  mouse("mousedown", target, x0, y0);
  mouse("mousemove", document, x1, y1);
  mouse("mouseup", document, x1, y1);
}

/** Starts editing a reminder as a reused editor window does, with the picture loaded. */
async function open(reminder, [natW, natH] = [400, 300]) {
  fake.deliver("posedit-init", JSON.stringify({ reminder, area: { x: 0, y: 25, w: W, h: H } }));
  await loadPicture($(".toast-img"), natW, natH);
}

/** Presses × and returns the "posedit-done" payload. */
async function finish() {
  fake.clear();
  $("#pe-x").click();
  await flush();
  assert.equal(fake.emitted.length, 1);
  return fake.emitted[0].payload;
}

/** Toast box from the wrapper's place and the root's size. */
function toastBox() {
  const w = px($(".toast").style.width);
  const h = px($(".toast").style.height);
  const cx = (px(wrap().style.left) / 100) * W;
  const cy = (px(wrap().style.top) / 100) * H;
  return { left: cx - w / 2, top: cy - h / 2, w, h };
}

function type(id, value) {
  const input = $("#" + id);
  input.value = value;
  input.dispatchEvent(new window.Event("input", { bubbles: true }));
}

window.__POSEDIT__ = { reminder: { ...SAMPLE, posX: 0.25 }, area: { x: 0, y: 0, w: W, h: H } };
initPosEdit();
await flush();

beforeEach(() => {
  fake.clear();
});

test("resizing keeps the undragged sides, the minimum size and a locked ratio", () => {
  const { resizeToast, resizePill, rectAround } = geometry;
  const start = { left: 100, top: 100, right: 300, bottom: 250 }; // 200 x 150
  const cases = [
    // [dir, pointer, aspect, expected box { left, top, w, h }]
    ["se", [350, 250], 4 / 3, { left: 100, top: 100, w: 250, h: 188 }],
    ["nw", [50, 250], 4 / 3, { left: 50, top: 62, w: 250, h: 188 }],
    ["w", [900, 175], 0, { left: 276, top: 100, w: 24, h: 150 }],
    ["n", [200, 600], 0, { left: 100, top: 226, w: 200, h: 24 }],
    ["e", [0, 0], 0, { left: 100, top: 100, w: 24, h: 150 }],
    ["sw", [80.4, 300.6], 0, { left: 80, top: 100, w: 220, h: 201 }],
  ];
  for (const [dir, [x, y], aspect, box] of cases) {
    const r = resizeToast(start, dir, x, y, 1000, 800, aspect);
    const got = { left: r.posX * 1000 - r.toastW / 2, top: r.posY * 800 - r.toastH / 2, w: r.toastW, h: r.toastH };
    for (const k of ["left", "top"]) got[k] = Math.round(got[k] * 1e6) / 1e6;
    assert.deepEqual(got, box, `${dir} to ${x},${y}`);
  }

  // A pill shrinks to 16 px at least; its centre stays a fraction of the toast box.
  const toast = { left: 0, top: 0, right: 200, bottom: 100 };
  const p = resizePill(rectAround(100, 50, 80, 30), toast, "se", -500, -500);
  assert.deepEqual(p, { textW: 16, textH: 16, msgX: 0.34, msgY: 0.43 });
});

test("moves put the centre on the pointer, clamped to 0..1", () => {
  const { moveToast, movePill } = geometry;
  assert.deepEqual(moveToast(256, 192, W, H), { posX: 0.25, posY: 0.25 });
  assert.deepEqual(moveToast(-40, 2000, W, H), { posX: 0, posY: 1 });
  const box = { left: 100, top: 100, right: 300, bottom: 200 };
  assert.deepEqual(movePill(box, 150, 175), { msgX: 0.25, msgY: 0.75 });
  assert.deepEqual(movePill(box, 20, 900), { msgX: 0, msgY: 1 });
});

test("at start the page shows the reminder's toast in the settings' language and theme", async () => {
  assert.ok(document.body.classList.contains("posedit-body"));
  assert.equal(document.documentElement.getAttribute("data-theme"), "choco");
  assert.equal($(".posedit-hint").textContent, "Drag to move · corners to resize · × to save · Esc to cancel");
  assert.equal($("#pe-x").title, "Save");
  assert.equal($(".posedit-dim"), null);
  assert.equal(pill().querySelector("span").textContent, "물 한 잔 💧");
  assert.equal(wrap().querySelectorAll(":scope > .posedit-handle").length, 8);
  assert.equal(wrap().querySelectorAll(":scope > .posedit-handle.edge").length, 4);
  assert.equal(pill().querySelectorAll(".posedit-handle").length, 4);

  await loadPicture($(".toast-img"), 400, 300);
  assert.deepEqual(toastBox(), { left: 256 - 133.5, top: 384 - 100, w: 267, h: 200 });
  assert.ok(wrap().classList.contains("locked"));
  const values = ["pe-tw", "pe-th", "pe-textw", "pe-scale", "pe-msgbg-op", "pe-msgbg-color"].map(
    (id) => $("#" + id).value,
  );
  assert.deepEqual(values, ["267", "200", "", "100", "100", "#ffb3c7"]);
  assert.ok($("#pe-lock").checked);
  assert.ok($('[data-bg="white"]').classList.contains("on"));
  assert.ok($('[data-align="mc"]').classList.contains("on"));
});

test("south-east drag of a locked 4:3 toast by 50 px keeps its top-left corner", async () => {
  await open({ ...SAMPLE, toastW: 200, toastH: 150, toastLock: true });
  const before = toastBox();
  const corner = [before.left + before.w, before.top + before.h];
  dragFrom($("#pe-toast > .h-se"), corner, [corner[0] + 50, corner[1]]);

  const after = toastBox();
  assert.deepEqual([after.w, after.h], [250, 188]);
  assert.ok(Math.abs(after.left - before.left) < 1e-9 && Math.abs(after.top - before.top) < 1e-9);
  assert.deepEqual([$("#pe-tw").value, $("#pe-th").value], ["250", "188"]);
  const r = await finish();
  assert.deepEqual([r.toastW, r.toastH], [250, 188]);
});

test("an automatic toast resized from its west edge stops at 24 px, right side fixed", async () => {
  await open({ ...SAMPLE, toastLock: false });
  assert.ok(!wrap().classList.contains("locked"));
  const before = toastBox();
  dragFrom($("#pe-toast > .h-w"), [before.left, 384], [before.left + 500, 384]);
  const after = toastBox();
  assert.deepEqual([after.w, after.h], [24, 200]);
  assert.ok(Math.abs(after.left + after.w - (before.left + before.w)) < 1e-9);
});

test("the pill follows the pointer inside the toast box and stops at its border", async () => {
  await open(SAMPLE);
  const box = toastBox();
  const span = pill().querySelector("span");
  const cases = [
    // [pointer, msgX, msgY]
    [[box.left + box.w / 4, box.top + box.h * 0.75], 0.25, 0.75],
    [[box.left - 300, box.top + box.h + 300], 0, 1],
    [[box.left + box.w + 5, box.top - 5], 1, 0],
  ];
  for (const [[x, y], msgX, msgY] of cases) {
    dragFrom(span, [box.left + box.w / 2, box.top + box.h / 2], [x, y]);
    assert.deepEqual([pill().style.left, pill().style.top], [`${msgX * 100}%`, `${msgY * 100}%`]);
  }
  assert.deepEqual(toastBox(), box);
});

test("a pill corner resizes the pill around the toast box, at least 16 px", async () => {
  await open({ ...SAMPLE, textW: 100, textH: 40, msgX: 0.5, msgY: 0.5 });
  const box = toastBox();
  const [cx, cy] = [box.left + box.w / 2, box.top + box.h / 2];
  dragFrom(pill().querySelector(".h-se"), [cx + 50, cy + 20], [cx + 70, cy + 30]);
  let r = await finish();
  assert.deepEqual([r.textW, r.textH], [120, 50]);
  assert.ok(Math.abs(r.msgX * box.w - (box.w / 2 + 10)) < 1e-9);

  dragFrom(pill().querySelector(".h-nw"), [cx, cy], [cx + 500, cy + 500]);
  r = await finish();
  assert.deepEqual([r.textW, r.textH], [16, 16]);
});

test("a press on the empty grid brings the toast there and the drag goes on", async () => {
  await open(SAMPLE);
  mouse("mousedown", $(".posedit-grid"), 256, 192);
  assert.deepEqual([wrap().style.left, wrap().style.top], ["25%", "25%"]);
  mouse("mousemove", document, 512, 384);
  assert.deepEqual([wrap().style.left, wrap().style.top], ["50%", "50%"]);
  mouse("mouseup", document, 512, 384);
  mouse("mousemove", document, 0, 0);
  assert.equal(wrap().style.left, "50%");

  // Presses on the panel and on × move nothing.
  mouse("mousedown", $("#pe-panel"), 30, 30);
  mouse("mousemove", document, 900, 700);
  mouse("mouseup", document, 900, 700);
  assert.equal(wrap().style.left, "50%");

  // Released away from the last move seen: the toast ends where the button came up.
  mouse("mousedown", $(".posedit-grid"), 512, 384);
  mouse("mousemove", document, 600, 450);
  mouse("mouseup", document, 768, 576);
  assert.deepEqual([wrap().style.left, wrap().style.top], ["75%", "75%"]);
});

test("panel inputs set sizes; 0 or nothing makes the pill automatic", async () => {
  await open({ ...SAMPLE, toastLock: true });
  const cases = [
    // [input, value, expected members]
    ["pe-textw", "120", { textW: 120 }],
    ["pe-textw", "0", { textW: null }],
    ["pe-texth", "44", { textH: 44 }],
    ["pe-texth", "", { textH: null }],
    ["pe-tw", "300", { toastW: 300, toastH: 225 }],
    ["pe-th", "90", { toastW: 120, toastH: 90 }],
    ["pe-tw", "0", { toastW: 120, toastH: 90 }],
    ["pe-scale", "130", { msgScale: 1.3 }],
    ["pe-msgbg-op", "35", { msgBgOpacity: 0.35 }],
  ];
  for (const [id, value, expected] of cases) {
    type(id, value);
    const r = await finish();
    for (const [k, v] of Object.entries(expected)) assert.equal(r[k], v, `${id} = ${value}: ${k}`);
  }
  assert.equal($("#pe-msgbg-op-val").textContent, "35");
});

test("quick positions, alignment and background come from the panel", async () => {
  await open(SAMPLE);
  $("#pe-pos").click();
  assert.ok(!$("#pe-pospop").hidden);
  $("#pe-align-btn").click();
  assert.ok($("#pe-pospop").hidden && !$("#pe-alignpop").hidden, "one pop-over at a time");
  $("#pe-align-btn").click();
  assert.ok($("#pe-alignpop").hidden, "its button closes it again");

  $("#pe-pos").click();
  $('#pe-pospop [data-x="0.88"][data-y="0.12"]').click();
  assert.ok($("#pe-pospop").hidden);
  assert.deepEqual([wrap().style.left, wrap().style.top], ["88%", "12%"]);

  $("#pe-align-btn").click();
  mouse("mousedown", $(".pe-sec-title"), 30, 30);
  assert.ok($("#pe-alignpop").hidden, "a press elsewhere closes it");
  $('[data-align="tr"]').click();
  assert.ok($('[data-align="tr"]').classList.contains("on"));
  assert.equal(pill().style.justifyContent, "flex-start");

  $('[data-bg="black"]').click();
  assert.deepEqual([...pill().classList], ["toast-pill", "bg-black"]);
  assert.ok($('[data-bg="black"]').classList.contains("on"));
  const picker = $("#pe-msgbg-color");
  picker.value = "#2d4f7c";
  picker.dispatchEvent(new window.Event("input", { bubbles: true }));
  assert.deepEqual([...pill().classList], ["toast-pill", "bg-custom"]);
  assert.equal(pill().style.background, "rgb(45, 79, 124)");
  assert.ok(picker.classList.contains("on") && !$('[data-bg="black"]').classList.contains("on"));

  const r = await finish();
  assert.deepEqual(
    [r.posX, r.posY, r.msgAlign, r.msgBg, r.msgBgColor, r.msgBgOpacity],
    [0.88, 0.12, "tr", "custom", "#2d4f7c", undefined],
  );
});

test("resets take the theme's toastDefaults, else the built-in defaults", async () => {
  const edited = { ...SAMPLE, posX: 0.1, posY: 0.9, toastW: 300, toastH: 100, toastLock: false };
  Object.assign(edited, { textW: 80, textH: 30, msgScale: 1.5, msgX: 0.2, msgY: 0.8 });
  const cases = [
    [undefined, { posX: 0.5, posY: 0.5, toastW: null, toastLock: true, msgScale: 1, msgX: 0.5, textW: null }],
    [
      { posX: 0.88, toastW: 180, toastH: 120, toastLock: false, msgScale: 1.2, msgY: 1, textW: null },
      { posX: 0.88, posY: 0.5, toastW: 180, toastH: 120, toastLock: false, msgScale: 1.2, msgY: 1, textW: null },
    ],
  ];
  for (const [toastDefaults, expected] of cases) {
    settingsAnswer = () => ({ ...SETTINGS, toastDefaults });
    initPosEdit();
    await flush();
    await open(edited);
    for (const id of ["pe-reset-toast", "pe-reset-text", "pe-reset-pos"]) $("#" + id).click();
    const r = await finish();
    for (const [k, v] of Object.entries(expected)) assert.equal(r[k], v, `${k} with ${JSON.stringify(toastDefaults)}`);
  }
  settingsAnswer = () => SETTINGS;
});

test("× sends exactly the layout members, then closes the window", async () => {
  await open({ ...SAMPLE, id: "r1", kind: "interval", soundOn: true });
  assert.equal(document.querySelector(".toast-snooze"), null, "a saved reminder's toast has no snooze here");
  const closesAtDelivery = [];
  await fake.bridge.listen("posedit-done", () => closesAtDelivery.push(fake.ops("close").length));
  const r = await finish();
  assert.deepEqual(r, {
    posX: 0.5,
    posY: 0.5,
    toastW: null,
    toastH: null,
    toastLock: true,
    msgX: 0.5,
    msgY: 0.5,
    textW: null,
    textH: null,
    msgScale: 1,
    dim: false,
    message: "물 한 잔 💧",
  });
  assert.equal(fake.emitted[0].event, "posedit-done");
  assert.deepEqual(closesAtDelivery, [0]);
  assert.equal(fake.ops("close").length, 1);

  // Failing window operations are swallowed.
  fake.failWindowOps = true;
  await finish();
  fake.failWindowOps = false;
});

test("double-click edits the pill text in place; Enter ends editing", async () => {
  await open(SAMPLE);
  const span = pill().querySelector("span");
  pill().dispatchEvent(new window.MouseEvent("dblclick", { bubbles: true }));
  assert.equal(span.contentEditable, "true");
  assert.equal(window.getSelection().toString(), "물 한 잔 💧");

  // While editing, presses do not drag.
  const box = toastBox();
  mouse("mousedown", $(".posedit-grid"), 10, 10);
  mouse("mousemove", document, 20, 20);
  assert.deepEqual(toastBox(), box);

  span.textContent = "  스트레칭  ";
  span.dispatchEvent(new window.KeyboardEvent("keydown", { key: "Enter", shiftKey: true, bubbles: true }));
  assert.equal(span.contentEditable, "true", "Shift+Enter keeps editing");
  span.dispatchEvent(new window.KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
  assert.equal(span.contentEditable, "false");
  assert.equal((await finish()).message, "스트레칭");
});

test("Escape ends pill editing, then closes an open pop-over, and only then leaves without keeping", async () => {
  await open(SAMPLE);
  const escape = (target) =>
    target.dispatchEvent(new window.KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
  dragFrom(pill(), [512, 384], [560, 400]);
  dragFrom($(".posedit-grid"), [100, 100], [120, 110]);
  const span = pill().querySelector("span");
  pill().dispatchEvent(new window.MouseEvent("dblclick", { bubbles: true }));
  span.textContent = "쉬기";
  escape(span);
  assert.equal(span.contentEditable, "false");

  $("#pe-pos").focus();
  $("#pe-pos").click();
  $("#pe-pospop .pe-cell").focus();
  escape(document.activeElement);
  assert.ok($("#pe-pospop").hidden);
  assert.equal(document.activeElement, $("#pe-pos"), "the focus goes back to the pop-over's button");
  await flush();
  assert.deepEqual(fake.emitted, [], "neither editing nor a pop-over closes the editor");

  escape(document.body);
  await flush();
  assert.deepEqual(
    fake.emitted.map((e) => [e.event, e.payload]),
    [["posedit-done", null]],
    "the drags and the text are not handed back",
  );
  assert.equal(fake.ops("close").length, 1);
});

test("icon-only buttons carry their name in the settings' language", async () => {
  await open(SAMPLE);
  const cases = [
    ["#pe-x", "Save"],
    ["#pe-reset-pos", "Reset"],
    ["#pe-align-btn", "Text align"],
    ['[data-align="tl"]', "Top left"],
    ['[data-align="mc"]', "Center"],
    ['#pe-pospop [data-x="0.88"][data-y="0.12"]', "Top right"],
    ['#pe-pospop [data-x="0.12"][data-y="0.88"]', "Bottom left"],
  ];
  for (const [sel, name] of cases) assert.equal($(sel).getAttribute("aria-label"), name, sel);
});

test("line breaks typed in the pill are kept as \\n, in the message and on the pill", async () => {
  const cases = [
    // [what editing left in the text, the message]
    ["Hello<br>World", "Hello\nWorld"],
    ["Hello\nWorld<br>", "Hello\nWorld"],
    ["<div>Hello</div><div><br></div><div>World</div>", "Hello\n\nWorld"],
  ];
  for (const [html, message] of cases) {
    await open(SAMPLE);
    const span = pill().querySelector("span");
    pill().dispatchEvent(new window.MouseEvent("dblclick", { bubbles: true }));
    span.innerHTML = html;
    span.dispatchEvent(new window.KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    assert.deepEqual([span.childNodes.length, span.textContent], [1, message], html);
    assert.equal((await finish()).message, message, html);
  }
});

test("dim toggles the preview by rendering the page again", async () => {
  await open(SAMPLE);
  const dim = $("#pe-dim");
  dim.checked = true;
  dim.dispatchEvent(new window.Event("change", { bubbles: true }));
  assert.ok($(".posedit-dim"));
  assert.ok($("#pe-dim").checked);
  assert.equal((await finish()).dim, true);
});

test("posedit-init starts again with the new data and ignores text that does not parse", async () => {
  await open({ ...SAMPLE, posX: 0.2 });
  type("pe-textw", "150");
  await open({ name: "Stretch", message: "", posX: 0.7, msgBg: "black", msgAlign: "bl" });
  assert.equal(wrap().style.left, "70%");
  assert.equal(pill().querySelector("span").textContent, "Stretch");
  fake.deliver("posedit-init", "{not json");
  assert.equal(wrap().style.left, "70%");
  const r = await finish();
  assert.deepEqual([r.textW, r.msgBg, r.msgAlign, r.message], [null, "black", "bl", ""]);
});

test("without settings the editor starts in Korean with built-in defaults", async () => {
  settingsAnswer = () => {
    throw new Error("unavailable");
  };
  window.__POSEDIT__ = { reminder: { ...SAMPLE, posX: 0.3 } };
  const { setLang } = await import("../../web/i18n/index.js");
  setLang("ko");
  initPosEdit();
  await flush();
  assert.equal($(".posedit-hint").textContent, "토스트·텍스트를 드래그/모서리로 크기조정 · ×로 저장 · Esc로 취소");
  assert.equal(wrap().style.left, "", "no layout before the picture has loaded");
  await loadPicture($(".toast-img"), 400, 300);
  assert.equal(wrap().style.left, "30%");
  settingsAnswer = () => SETTINGS;
});

test("with several monitors the editor offers each and moves there keeping the edits", async () => {
  const monitors = [
    { x: 0, y: 0, w: 1920, h: 1040 },
    { x: 1920, y: 32, w: 2560, h: 1408 },
    { x: -1280, y: -1024, w: 1280, h: 984 },
  ];
  const buttons = () => [...document.querySelectorAll(".posedit-monitors button")];
  await open({ ...SAMPLE, posX: 0.9, posY: 0.1 });
  assert.deepEqual(buttons(), [], "one monitor: nothing to choose");

  fake.deliver(
    "posedit-init",
    JSON.stringify({ reminder: { ...SAMPLE, posX: 0.9, posY: 0.1 }, area: monitors[1], monitors }),
  );
  await loadPicture($(".toast-img"), 400, 300);
  assert.deepEqual(
    buttons().map((b) => [b.textContent, b.title, b.classList.contains("on")]),
    [
      ["1", fmt("peMonitor", 1), false],
      ["2", fmt("peMonitor", 2), true],
      ["3", fmt("peMonitor", 3), false],
    ],
  );
  fake.clear();
  buttons()[2].click();
  await flush();
  assert.deepEqual(
    fake.windowOps.map((o) => [o.op, o.args]),
    [
      ["setSize", { width: 1280, height: 984 }],
      ["setPosition", { x: -1280, y: -1024 }],
    ],
  );
  assert.equal(buttons()[2].getAttribute("aria-pressed"), "true");
  assert.deepEqual([wrap().style.left, wrap().style.top], ["90%", "10%"]);
  const result = await finish();
  assert.deepEqual([result.posX, result.posY], [0.9, 0.1]);
});

test("put where the compositor chose, the editor marks no monitor and moves to any, its area's too", async () => {
  const monitors = [
    { x: 0, y: 0, w: 1280, h: 800 },
    { x: 1280, y: 0, w: 1024, h: 768 },
  ];
  const buttons = () => [...document.querySelectorAll(".posedit-monitors button")];
  await open(SAMPLE);
  fake.deliver(
    "posedit-init",
    JSON.stringify({ reminder: SAMPLE, area: monitors[0], monitors, placedByCompositor: true }),
  );
  await loadPicture($(".toast-img"), 400, 300);
  assert.deepEqual(
    buttons().map((b) => b.getAttribute("aria-pressed")),
    ["false", "false"],
  );
  fake.clear();
  buttons()[0].click();
  await flush();
  assert.deepEqual(
    fake.windowOps.map((o) => [o.op, o.args]),
    [
      ["setSize", { width: 1280, height: 800 }],
      ["setPosition", { x: 0, y: 0 }],
    ],
  );
  assert.equal(buttons()[0].getAttribute("aria-pressed"), "true");
  assert.deepEqual(
    fake.calls("pos_editor_moved").map((c) => c.args),
    [{ area: monitors[0] }],
    "the native side names the monitor to the editor",
  );
  await finish();
});
