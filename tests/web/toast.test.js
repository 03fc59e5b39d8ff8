// The toast drawing and its geometry (web/theme/toast.js).

import { test } from "node:test";
import assert from "node:assert/strict";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";

await installDom({ url: "app://localhost/index.html?view=notify" });
installFakeShell({ label: "notify" });
const { fileUrl } = await import("../../web/core/ipc.js");
const {
  AUTO_TARGET,
  BUILTIN_TOAST_DEFAULTS,
  buildToast,
  computeToastSize,
  defaultFor,
  normAlign,
  sizeToastBox,
  stylePill,
  toastBBox,
} = await import("../../web/theme/toast.js");
const { SHADOW_ROOM } = await import("../../web/theme/constants.js");

test("computeToastSize keeps the picture's aspect with the shorter side at the target", () => {
  const cases = [
    // [reminder, natW, natH, target, expected]
    [{}, 400, 300, undefined, { tw: 267, th: 200 }],
    [{}, 400, 300, 240, { tw: 320, th: 240 }],
    [{}, 300, 400, undefined, { tw: 200, th: 267 }],
    [{}, 1500, 1500, undefined, { tw: 200, th: 200 }],
    [{}, 0, 0, undefined, { tw: 200, th: 200 }],
    [{}, undefined, undefined, 240, { tw: 240, th: 240 }],
    [{ toastW: 150, toastH: 90 }, 400, 300, undefined, { tw: 150, th: 90 }],
    [{ toastW: 150, toastH: null }, 400, 300, undefined, { tw: 150, th: 200 }],
  ];
  assert.equal(AUTO_TARGET, 200);
  for (const [r, w, h, target, expected] of cases) {
    assert.deepEqual(computeToastSize(r, w, h, target), expected, JSON.stringify([r, w, h, target]));
  }
});

test("toastBBox grows the window around a pill that sticks out of the toast, and for the shadows", () => {
  const msg = { message: "hi" };
  // The box of toast and pill; the window adds the shadows' room to it.
  const room = ({ winW, winH, offX, offY }) => ({
    winW: winW + SHADOW_ROOM.left + SHADOW_ROOM.right,
    winH: winH + SHADOW_ROOM.top + SHADOW_ROOM.bottom,
    offX: offX + SHADOW_ROOM.left,
    offY: offY + SHADOW_ROOM.top,
  });
  const cases = [
    // [reminder, tw, th, pw, ph, expected without the shadows' room]
    [{ ...msg, msgX: 0.5, msgY: 1 }, 200, 200, 120, 40, { winW: 200, winH: 220, offX: 0, offY: 0 }],
    [{ ...msg, msgX: 0.5, msgY: 0 }, 200, 200, 120, 40, { winW: 200, winH: 220, offX: 0, offY: 20 }],
    [{ ...msg, msgX: 0, msgY: 0.5 }, 200, 200, 120, 40, { winW: 260, winH: 200, offX: 60, offY: 0 }],
    [{ ...msg, msgX: 1, msgY: 1 }, 200, 150, 121, 41, { winW: 261, winH: 171, offX: 0, offY: 0 }],
    [{ ...msg }, 200, 200, 120, 40, { winW: 200, winH: 200, offX: 0, offY: 0 }],
    [{ ...msg, msgX: 0.5, msgY: 0.5 }, 100, 100, 300, 20, { winW: 300, winH: 100, offX: 100, offY: 0 }],
    // The pill counts only with a size and a text.
    [{ name: "n", msgY: 0 }, 200, 200, 120, 40, { winW: 200, winH: 220, offX: 0, offY: 20 }],
    [{ msgY: 0 }, 200, 200, 120, 40, { winW: 200, winH: 200, offX: 0, offY: 0 }],
    [{ ...msg, msgY: 0 }, 200, 200, 0, 40, { winW: 200, winH: 200, offX: 0, offY: 0 }],
    [{ ...msg, msgY: 0 }, 200, 200, 120, 0, { winW: 200, winH: 200, offX: 0, offY: 0 }],
  ];
  for (const [r, tw, th, pw, ph, expected] of cases) {
    const { winW, winH, offX, offY } = toastBBox(r, tw, th, pw, ph);
    assert.deepEqual({ winW, winH, offX, offY }, room(expected), JSON.stringify([r, tw, th, pw, ph]));
  }
});

test("a click lands on the toast only on its picture or its pill, not in the room around them", () => {
  const { offX, offY, hit } = toastBBox({ message: "hi", msgX: 0, msgY: 1 }, 200, 150, 120, 40);
  assert.deepEqual(hit, [
    { x: offX, y: offY, width: 200, height: 150 },
    { x: offX - 60, y: offY + 130, width: 120, height: 40 },
  ]);
  // Without a pill, the picture alone.
  const bare = toastBBox({ msgY: 0 }, 200, 150, 120, 40);
  assert.deepEqual(bare.hit, [{ x: bare.offX, y: bare.offY, width: 200, height: 150 }]);
});

test("normAlign reads two-letter codes and the older one-word values", () => {
  const cases = [
    ["tr", { v: "t", h: "r" }],
    ["bl", { v: "b", h: "l" }],
    ["mc", { v: "m", h: "c" }],
    ["right", { v: "m", h: "r" }],
    ["left", { v: "m", h: "l" }],
    ["center", { v: "m", h: "c" }],
    ["zz", { v: "m", h: "c" }],
    ["xr", { v: "m", h: "r" }],
    ["t", { v: "t", h: "c" }],
    ["", { v: "m", h: "c" }],
    [null, { v: "m", h: "c" }],
    [undefined, { v: "m", h: "c" }],
  ];
  for (const [value, expected] of cases) {
    assert.deepEqual(normAlign(value), expected, String(value));
  }
});

test("defaultFor takes the theme's default unless it is null or missing", () => {
  const theme = { posX: 0.2, toastLock: false, msgBg: null, msgScale: 0 };
  const cases = [
    ["posX", theme, 0.2],
    ["toastLock", theme, false],
    ["msgScale", theme, 0],
    ["msgBg", theme, "white"],
    ["posY", theme, 0.5],
    ["toastW", theme, null],
    ["msgAlign", null, "center"],
    ["toastLock", undefined, true],
    ["posX", "not an object", 0.5],
  ];
  for (const [field, defaults, expected] of cases) {
    assert.equal(defaultFor(field, defaults), expected, `${field} of ${JSON.stringify(defaults)}`);
  }
  assert.equal(defaultFor("msgBgColor"), BUILTIN_TOAST_DEFAULTS.msgBgColor);
});

test("stylePill sets size, alignment, background and place from the payload", () => {
  const cases = [
    [
      {},
      {
        fontSize: "15px",
        padding: "5px 12px",
        borderRadius: "13px",
        background: "rgba(255, 251, 245, 1)",
        left: "50%",
        top: "50%",
        justifyContent: "center",
        alignItems: "center",
        textAlign: "center",
        width: "",
      },
    ],
    [
      { msgBg: "black", msgBgOpacity: 0.5 },
      { background: "rgba(28, 24, 20, 0.5)", padding: "5px 12px" },
    ],
    [
      { msgBg: "custom", msgBgColor: "#000", msgBgOpacity: 0.8 },
      { background: "rgba(0, 0, 0, 0.8)", color: "#fff8ef", boxShadow: "0 2px 8px rgba(60, 40, 20, 0.18)" },
    ],
    [{ msgBg: "custom", msgBgColor: "#ffffff" }, { color: "#5a3b22" }],
    [
      { msgBg: "custom", msgBgColor: "" },
      { background: "", padding: "5px 12px", borderRadius: "13px" },
    ],
    [{ msgBg: "none" }, { background: "", padding: "", borderRadius: "" }],
    [{ msgScale: 2 }, { fontSize: "30px", padding: "10px 24px", borderRadius: "26px" }],
    [{ msgScale: 0 }, { fontSize: "15px" }],
    [{ msgScale: "2" }, { fontSize: "15px" }],
    [
      { textW: 150, textH: 60 },
      { width: "150px", height: "60px", whiteSpace: "pre-wrap" },
    ],
    [
      { msgX: 0.25, msgY: 1 },
      { left: "25%", top: "100%" },
    ],
    [{ msgAlign: "tr" }, { justifyContent: "flex-start", alignItems: "flex-end", textAlign: "right" }],
    [{ msgAlign: "bl" }, { justifyContent: "flex-end", alignItems: "flex-start", textAlign: "left" }],
    [{ msgAlign: "right" }, { justifyContent: "center", alignItems: "flex-end", textAlign: "right" }],
  ];
  // Expected values pass through the same style parser, which normalises colours.
  const parsed = (prop, value) => {
    const probe = document.createElement("div");
    probe.style[prop] = value;
    return probe.style[prop];
  };
  for (const [r, expected] of cases) {
    const pill = document.createElement("div");
    stylePill(pill, r);
    assert.equal(pill.style.display, "flex");
    assert.equal(pill.style.flexDirection, "column");
    for (const [prop, value] of Object.entries(expected)) {
      assert.equal(pill.style[prop], parsed(prop, value), `${prop} for ${JSON.stringify(r)}`);
    }
  }
});

test("buildToast uses the payload's picture or the built-in one", () => {
  const cases = [
    [{}, "app://localhost/memo-bg.png"],
    [{ imagePath: "" }, "app://localhost/memo-bg.png"],
    [{ imagePath: "/home/u/my pic (1)#2.png" }, fileUrl("/home/u/my pic (1)#2.png")],
  ];
  for (const [r, src] of cases) {
    const { root, img } = buildToast(r);
    assert.equal(img.src, src);
    assert.equal(img.className, "toast-img");
    assert.equal(root.className, "toast");
    assert.equal(img.parentElement, root);
  }
});

test("buildToast shows the message, else the name, escaped inside one span", () => {
  const cases = [
    [{ message: "<b>물</b> & 'tea'", name: "n" }, "<b>물</b> & 'tea'"],
    [{ message: "", name: "스트레칭" }, "스트레칭"],
    [{ message: "물\n마시기" }, "물\n마시기"],
    [{ name: "x", msgBg: "black" }, "x"],
  ];
  for (const [r, text] of cases) {
    const { root, pill } = buildToast(r);
    assert.equal(pill.parentElement, root);
    assert.equal(pill.children.length, 1);
    assert.equal(pill.children[0].tagName, "SPAN");
    assert.equal(pill.textContent, text);
    assert.equal(pill.querySelector("b"), null);
    assert.equal(pill.className, `toast-pill bg-${r.msgBg || "white"}`);
    assert.equal(pill.style.left, "50%");
  }
  const bare = buildToast({ message: "", name: "" });
  assert.equal(bare.pill, null);
  assert.equal(bare.root.children.length, 1);
});

test("a picture that fails to load is hidden but keeps its space", () => {
  const { root, img } = buildToast({});
  sizeToastBox(root, img, 267, 200);
  img.dispatchEvent(new Event("error"));
  assert.equal(img.style.visibility, "hidden");
  assert.equal(img.style.display, "");
  assert.deepEqual(
    [root.style.width, root.style.height, img.style.width, img.style.height],
    ["267px", "200px", "267px", "200px"],
  );
});
