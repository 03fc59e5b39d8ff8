// The toast page: rendering, window fitting, timing and races (web/views/notify.js).

import { test, beforeEach, mock } from "node:test";
import assert from "node:assert/strict";
import {
  app,
  classes,
  flush,
  isVisible,
  loadPicture,
  picture,
  pill,
  send,
  startNotifyPage,
  toastRoot,
} from "./helpers/notify-page.js";

const { fake, notify } = await startNotifyPage({
  payload: { name: "물 마시기", message: "", durationSeconds: 0 },
  getSettings: () => ({ theme: "melon", bodyFont: "Jua", customFonts: [] }),
});
const { ANIM_OUT_MS } = notify;

const hides = () => fake.ops("hide").length;
const lastOp = (op) => fake.ops(op).at(-1)?.args;

beforeEach(async () => {
  // Whatever the previous test left pending runs out before this one starts.
  mock.timers.runAll();
  await flush();
  fake.failWindowOps = false;
  fake.clear();
});

test("at start the page renders window.__PAYLOAD__, fits the window and applies the theme", async () => {
  notify.initNotify();
  assert.ok(document.body.classList.contains("notify-body"));
  assert.equal(pill().textContent, "물 마시기");
  assert.equal(app().style.visibility, "hidden");
  assert.deepEqual(classes(toastRoot()), ["toast"]);

  await loadPicture(picture(), 400, 300);
  // The 267 x 200 toast with room for its shadow: 22 px at the sides, 16 above, 28 below.
  assert.deepEqual(lastOp("setSize"), { width: 311, height: 244 });
  // Toast centre on (720, 462.5) of the 1440 x 875 work area at (0, 25).
  assert.deepEqual(lastOp("setPosition"), { x: 565, y: 347 });
  // The window goes on the screen only once sized and placed, taking clicks on the toast
  // alone: the room around it for its shadow lets them through.
  assert.deepEqual(
    fake.windowOps.map((o) => o.op),
    ["setInputRegion", "setSize", "setInputRegion", "setPosition", "show"],
  );
  assert.deepEqual(fake.ops("setInputRegion")[0].args, null);
  assert.deepEqual(lastOp("setInputRegion"), [{ x: 22, y: 16, width: 267, height: 200 }]);
  assert.ok(isVisible());
  assert.deepEqual(classes(toastRoot()), ["toast", "fx-blinker", "anim-in"]);
  assert.equal(document.documentElement.getAttribute("data-theme"), "melon");
  assert.equal(fake.calls("get_settings").length, 1);
});

test("the window is fitted around toast and pill and kept on the work area", async () => {
  const pillBox = { message: "hi", textW: 120, textH: 40 };
  const cases = [
    // [payload, picture size, setSize, setPosition, root left/top]; the window has room for
    // the shadows: 22 px at the sides, 16 above, 28 below.
    [{ posX: 0.5, posY: 0.5 }, [400, 300], [311, 244], [565, 347], [22, 16]],
    [{ posX: 1, posY: 0.5 }, [1500, 1500], [244, 244], [1196, 347], [22, 16]],
    [{ posX: 0, posY: 1 }, [1500, 1500], [244, 244], [0, 656], [22, 16]],
    [{ posX: null, posY: null }, [1500, 1500], [244, 244], [598, 347], [22, 16]],
    [{ ...pillBox, msgY: 1 }, [1500, 1500], [244, 264], [598, 347], [22, 16]],
    [{ ...pillBox, msgY: 0 }, [1500, 1500], [244, 264], [598, 327], [22, 36]],
    [{ ...pillBox, msgX: 0, posX: 0 }, [1500, 1500], [304, 244], [0, 347], [82, 16]],
    [{ toastW: 2000, toastH: 100, posX: 0.9 }, [1500, 1500], [2044, 144], [0, 397], [22, 16]],
  ];
  for (const [r, [natW, natH], [width, height], [x, y], [left, top]] of cases) {
    fake.clear();
    send(fake, { toastAnim: "none", durationSeconds: 0, ...r });
    await loadPicture(picture(), natW, natH);
    const what = JSON.stringify(r);
    assert.deepEqual(lastOp("setSize"), { width, height }, what);
    assert.deepEqual(lastOp("setPosition"), { x, y }, what);
    assert.deepEqual([toastRoot().style.left, toastRoot().style.top], [`${left}px`, `${top}px`], what);
    assert.ok(isVisible(), what);
  }
});

test("the work area of the window's own monitor, as the native side names it, wins", async () => {
  const cases = [
    // [work area named for this window, payload, setPosition]
    [{ x: 1920, y: 0, w: 2560, h: 1400 }, { posX: 1, posY: 1 }, [4236, 1156]],
    [{ x: 1920, y: 0, w: 1280, h: 984 }, { posX: 0.88, posY: 0.88 }, [2924, 740]],
    [{ x: -1280, y: -1024, w: 1280, h: 984 }, { posX: 0.5, posY: 0.5 }, [-762, -648]],
    [null, { posX: 0.5, posY: 0.5 }, [598, 347]],
  ];
  for (const [area, r, [x, y]] of cases) {
    fake.clear();
    fake.commands.toast_area = () => area;
    send(fake, { toastAnim: "none", durationSeconds: 0, ...r });
    await loadPicture(picture(), 1500, 1500);
    assert.deepEqual(fake.calls("toast_area").at(-1).args, { label: "notify" });
    assert.deepEqual(lastOp("setPosition"), { x, y }, JSON.stringify(area));
  }
  delete fake.commands.toast_area;
});

test("a click on a toast on another monitor, passed on to this page, ends the toast here", async () => {
  fake.commands.toast_done = () => null;
  send(fake, { message: "m", toastAnim: "none", durationSeconds: 0 });
  fake.deliver("toast-dismiss", null);
  await flush();
  assert.equal(hides(), 1);
  assert.deepEqual(
    fake.emitted.map((e) => e.event),
    ["toast-leaving"],
  );
  assert.equal(fake.calls("toast_done").length, 1);
  delete fake.commands.toast_done;
});

test("a second payload 100 ms after the first wins", async () => {
  send(fake, { message: "first", durationSeconds: 0 });
  const first = toastRoot();
  const firstImg = picture();
  mock.timers.tick(100);
  send(fake, { message: "second", durationSeconds: 0 });

  await loadPicture(firstImg, 400, 300);
  mock.timers.tick(500); // the first render's 300 ms re-run and 600 ms safety reveal pass
  await flush();
  assert.deepEqual(fake.ops("setSize"), []);
  assert.equal(isVisible(), false);

  await loadPicture(picture(), 1500, 1500);
  assert.deepEqual(
    fake.ops("setSize").map((o) => o.args),
    [{ width: 244, height: 244 }],
  );
  assert.ok(isVisible());
  assert.equal(pill().textContent, "second");
  assert.deepEqual(classes(toastRoot()), ["toast", "fx-blinker", "anim-in"]);
  assert.deepEqual(classes(first), ["toast"]);
});

test("clicks on the picture or around it dismiss, and two quick clicks hide once", async () => {
  for (const target of [() => picture(), () => document.body]) {
    fake.clear();
    send(fake, { message: "x", durationSeconds: 5 });
    await loadPicture(picture(), 400, 300);
    target().click();
    target().click();
    assert.deepEqual(classes(toastRoot()), ["toast", "fx-blinker", "anim-out"]);
    mock.timers.tick(ANIM_OUT_MS - 1);
    await flush();
    assert.equal(hides(), 0);
    mock.timers.tick(1);
    await flush();
    assert.equal(hides(), 1);
    mock.timers.tick(10_000); // the 5 s timer was cancelled by the click
    await flush();
    assert.equal(hides(), 1);
  }
});

test("durationSeconds decides when the toast hides itself", async () => {
  const cases = [
    // [durationSeconds (undefined: member missing), ms until hidden or null for never]
    [5, 5000],
    [undefined, 10_000],
    ["abc", 10_000],
    ["2", 2000],
    [0, null],
    [null, null],
    ["", null],
    [-3, null],
    // Beyond setTimeout's 2^31 - 1 ms: until clicked, not at once.
    [2_147_483.647, 2_147_483_647],
    [2_147_484, null],
    ["1e12", null],
  ];
  for (const [durationSeconds, ms] of cases) {
    fake.clear();
    send(fake, { message: "x", toastAnim: "none", durationSeconds });
    await loadPicture(picture(), 400, 300);
    const what = `durationSeconds ${JSON.stringify(durationSeconds)}`;
    if (ms === null) {
      mock.timers.tick(3_600_000);
      await flush();
      assert.equal(hides(), 0, what);
    } else {
      mock.timers.tick(ms - 1);
      await flush();
      assert.equal(hides(), 0, what);
      mock.timers.tick(1);
      await flush();
      assert.equal(hides(), 1, what);
    }
  }
});

test("the timer's dismissal plays the exit animation before hiding", async () => {
  send(fake, { message: "x", toastAnim: "pop", durationSeconds: 5 });
  await loadPicture(picture(), 400, 300);
  assert.deepEqual(classes(toastRoot()), ["toast", "fx-pop", "anim-in"]);
  mock.timers.tick(5000);
  assert.deepEqual(classes(toastRoot()), ["toast", "fx-pop", "anim-out"]);
  await flush();
  assert.equal(hides(), 0);
  mock.timers.tick(ANIM_OUT_MS);
  await flush();
  assert.equal(hides(), 1);
});

test('toastAnim "none" shows without animation and hides at once', async () => {
  send(fake, { message: "x", toastAnim: "none", durationSeconds: 0 });
  await loadPicture(picture(), 400, 300);
  assert.ok(isVisible());
  assert.deepEqual(classes(toastRoot()), ["toast"]);
  document.body.click();
  await flush();
  assert.equal(hides(), 1);
  assert.deepEqual(classes(toastRoot()), ["toast"]);
});

test("a dimmed toast is laid out over the backdrop, and its window only shown", async () => {
  send(fake, { message: "m", dim: true, posX: 0.25, posY: 0.75, durationSeconds: 0 });
  const root = toastRoot();
  assert.ok(document.body.classList.contains("overlay"));
  assert.equal(root.parentElement.className, "overlay-dim");
  assert.equal(root.parentElement.parentElement, app());
  assert.equal(isVisible(), false);

  await loadPicture(picture(), 400, 300);
  assert.deepEqual([root.style.width, root.style.height], ["320px", "240px"]);
  assert.deepEqual([root.style.left, root.style.top], ["256px", "576px"]);
  assert.equal(root.style.transform, "translate(-50%, -50%)");
  assert.ok(isVisible());
  assert.deepEqual(classes(root), ["toast", "fx-blinker", "anim-in"]);
  mock.timers.tick(600);
  await flush();
  // Each layout run shows the window again; none sizes or moves it, and all of it takes clicks.
  assert.deepEqual([...new Set(fake.windowOps.map((o) => o.op))], ["setInputRegion", "show"]);
  assert.deepEqual(lastOp("setInputRegion"), null);

  send(fake, { message: "m", durationSeconds: 0 });
  assert.equal(document.body.classList.contains("overlay"), false);
  assert.equal(toastRoot().parentElement, app());
});

test("a picture that fails to load is revealed by the safety timer at the window's place", async () => {
  send(fake, { message: "m", durationSeconds: 0 });
  picture().dispatchEvent(new Event("error"));
  assert.equal(picture().style.visibility, "hidden");
  mock.timers.tick(599);
  await flush();
  assert.equal(isVisible(), false);
  mock.timers.tick(1);
  assert.ok(isVisible());
  assert.deepEqual(classes(toastRoot()), ["toast", "fx-blinker", "anim-in"]);
  assert.deepEqual(
    fake.windowOps.map((o) => o.op),
    ["setInputRegion", "show"],
  );
  assert.deepEqual(lastOp("setInputRegion"), null);
});

test("the safety timer leaves a toast being placed to its fitting", async () => {
  let answerArea;
  fake.commands.toast_area = () => new Promise((resolve) => (answerArea = resolve));
  send(fake, { message: "m", durationSeconds: 0 });
  await loadPicture(picture(), 400, 300);
  mock.timers.tick(600);
  await flush();
  assert.equal(isVisible(), false);
  assert.deepEqual(
    fake.windowOps.map((o) => o.op),
    ["setInputRegion"],
  );

  answerArea({ x: 1440, y: 0, w: 1280, h: 800 });
  await flush();
  assert.deepEqual(
    fake.windowOps.map((o) => o.op),
    ["setInputRegion", "setSize", "setInputRegion", "setPosition", "show"],
  );
  assert.ok(isVisible());
  delete fake.commands.toast_area;
});

test("failing window calls still reveal the toast", async () => {
  fake.failWindowOps = true;
  send(fake, { message: "m", durationSeconds: 0 });
  await loadPicture(picture(), 400, 300);
  assert.deepEqual(
    fake.windowOps.map((o) => o.op),
    ["setInputRegion", "setSize", "setInputRegion", "setPosition", "show"],
  );
  assert.ok(isVisible());
});

test("a late font corrects the pill measured before it arrived", async () => {
  send(fake, { message: "a long message", toastAnim: "none", durationSeconds: 0 });
  let width = 100;
  Object.defineProperties(pill(), {
    offsetWidth: { get: () => width },
    offsetHeight: { get: () => 30 },
  });
  await loadPicture(picture(), 1500, 1500);
  assert.deepEqual(lastOp("setSize"), { width: 244, height: 244 });
  width = 300;
  mock.timers.tick(300);
  await flush();
  assert.deepEqual(lastOp("setSize"), { width: 344, height: 244 });
  assert.equal(toastRoot().style.left, "72px");
});

test("a malformed payload is ignored and an object payload is used as it is", async () => {
  send(fake, { message: "kept", durationSeconds: 0 });
  const root = toastRoot();
  for (const bad of ["{not json", "5", "null"]) {
    fake.deliver("notify-payload", bad);
    assert.equal(toastRoot(), root, bad);
  }
  fake.deliver("notify-payload", { message: "object", durationSeconds: 0 });
  assert.equal(pill().textContent, "object");
});

test("a payload arriving during the exit animation keeps its window", async () => {
  send(fake, { message: "old", durationSeconds: 0 });
  await loadPicture(picture(), 400, 300);
  document.body.click();
  mock.timers.tick(100);
  send(fake, { message: "new", durationSeconds: 0 });
  await loadPicture(picture(), 400, 300);
  mock.timers.tick(ANIM_OUT_MS);
  await flush();
  assert.equal(hides(), 0);
  assert.ok(isVisible());
  assert.deepEqual(classes(toastRoot()), ["toast", "fx-blinker", "anim-in"]);
});

test("a toast dismissed before it was fitted is not revealed afterwards", async () => {
  send(fake, { message: "m", durationSeconds: 0 });
  document.body.click();
  await loadPicture(picture(), 400, 300);
  mock.timers.tick(600);
  await flush();
  assert.equal(isVisible(), false);
  assert.equal(hides(), 1);
  assert.deepEqual(classes(toastRoot()), ["toast", "fx-blinker", "anim-out"]);
});

const dones = () => fake.calls("toast_done").length;

test("each toast that leaves is reported once, after its window was hidden", async () => {
  fake.commands.toast_done = () => null;
  const cases = [
    // [name, payload, how it leaves, ms of exit animation, how the native side is told it ended]
    ["timer", { durationSeconds: 5 }, () => mock.timers.tick(5000), ANIM_OUT_MS, "unattended"],
    ["timer, no animation", { durationSeconds: 5, toastAnim: "none" }, () => mock.timers.tick(5000), 0, "unattended"],
    ["click on the picture", {}, () => picture().click(), ANIM_OUT_MS, "done"],
    ["two clicks", {}, () => [document.body, document.body].forEach((el) => el.click()), ANIM_OUT_MS, "done"],
    ["click, no animation", { toastAnim: "none" }, () => document.body.click(), 0, "done"],
    ["click, hide failing", { fail: true }, () => document.body.click(), ANIM_OUT_MS, "done"],
  ];
  for (const [what, { fail = false, ...r }, leave, animMs, how] of cases) {
    fake.clear();
    fake.failWindowOps = fail;
    send(fake, { message: "x", durationSeconds: 0, ...r });
    await loadPicture(picture(), 400, 300);
    leave();
    if (animMs > 0) {
      mock.timers.tick(animMs - 1);
      await flush();
      assert.deepEqual([hides(), dones()], [0, 0], what);
      mock.timers.tick(1);
    }
    await flush();
    assert.deepEqual([hides(), dones()], [1, 1], what);
    assert.deepEqual(fake.calls("toast_done")[0].args, { how }, what);
    mock.timers.tick(60_000);
    await flush();
    assert.equal(dones(), 1, what);
  }
  fake.failWindowOps = false;
});

test("a toast replaced by a new payload is not reported; the new one is when it leaves", async () => {
  fake.commands.toast_done = () => null;
  const cases = [
    // [name, what happens to the first toast before the second arrives]
    ["while showing", () => {}],
    ["during its exit animation", () => document.body.click()],
  ];
  for (const [what, before] of cases) {
    fake.clear();
    send(fake, { message: "first", durationSeconds: 0 });
    await loadPicture(picture(), 400, 300);
    before();
    mock.timers.tick(50);
    send(fake, { message: "second", durationSeconds: 0 });
    await loadPicture(picture(), 400, 300);
    mock.timers.tick(ANIM_OUT_MS);
    await flush();
    assert.equal(dones(), 0, what);
    document.body.click();
    mock.timers.tick(ANIM_OUT_MS);
    await flush();
    assert.deepEqual([hides(), dones()], [1, 1], what);
  }
});

test("the pointer on the toast stops its time; it leaves a moment after the pointer does", async () => {
  fake.commands.toast_done = () => null;
  fake.commands.toast_hover = () => null;
  const pointer = (type, x = 100, y = 100) =>
    toastRoot().dispatchEvent(new window.MouseEvent(type, { screenX: x, screenY: y }));
  const movesOn = () => {
    pointer("pointerenter", 90, 90);
    pointer("pointermove", 100, 100);
  };
  // A pointer resting where the toast appeared: entered and "moved" without moving.
  const rests = () => {
    pointer("pointerenter");
    pointer("pointermove");
  };
  const cases = [
    // [what, ms before the pointer comes, how it comes, ms it stays, ms the toast then has left]
    ["time left when the pointer goes", 2000, movesOn, 10_000, 3000],
    ["time ran out under the pointer", 4900, movesOn, 20_000, notify.LEAVE_GRACE_MS],
  ];
  for (const [what, before, comes, stays, after] of cases) {
    fake.clear();
    send(fake, { message: "x", durationSeconds: 5 });
    await loadPicture(picture(), 400, 300);
    mock.timers.tick(before);
    comes();
    mock.timers.tick(stays);
    await flush();
    assert.equal(hides(), 0, what);
    pointer("pointerleave");
    mock.timers.tick(after - 1);
    await flush();
    assert.equal(hides(), 0, what);
    mock.timers.tick(1);
    mock.timers.tick(ANIM_OUT_MS);
    await flush();
    assert.deepEqual([hides(), dones()], [1, 1], what);
    assert.deepEqual(
      fake.calls("toast_hover").map((c) => c.args.hovered),
      [true, false],
      what,
    );
  }

  // The toast came up under a pointer that stays still: its time runs as usual.
  fake.clear();
  send(fake, { message: "x", durationSeconds: 5 });
  await loadPicture(picture(), 400, 300);
  rests();
  mock.timers.tick(5000);
  mock.timers.tick(ANIM_OUT_MS);
  await flush();
  assert.deepEqual([hides(), dones(), fake.calls("toast_hover").length], [1, 1, 0]);
});
