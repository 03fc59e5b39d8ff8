// The stylesheets (web/styles/) against the theme list, the shipped fonts and the toast's
// animation and stacking contract. They are read together, in the order the position editor
// page loads all four.

import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { JSDOM } from "jsdom";
import { FONTS, SHADOW_ROOM, THEMES } from "../../web/theme/constants.js";

const STYLES = new URL("../../web/styles/", import.meta.url);
const css = ["base.css", "toast.css", "settings.css", "posedit.css"]
  .map((name) => readFileSync(new URL(name, STYLES), "utf8"))
  .join("\n");
const { document } = new JSDOM(`<style>${css}</style>`).window;
const rules = [...document.styleSheets[0].cssRules];

// Top-level style rules by single selector; a selector list registers each of its parts.
const bySelector = new Map();
for (const rule of rules) {
  if (!rule.selectorText) continue;
  for (const sel of rule.selectorText.split(",")) {
    const key = sel.trim().replace(/\s+/g, " ");
    bySelector.set(key, [...(bySelector.get(key) ?? []), rule.style]);
  }
}
function prop(selector, name) {
  const styles = bySelector.get(selector);
  assert.ok(styles, `no rule for ${selector}`);
  const values = styles.map((s) => s.getPropertyValue(name)).filter(Boolean);
  return values.at(-1);
}

const PALETTE = [
  "--bg",
  "--card",
  "--sep",
  "--ink",
  "--muted",
  "--accent",
  "--accent-press",
  "--soft",
  "--field",
  "--danger",
  "--toggle-off",
  "--on-accent",
];

test("every theme has its palette", () => {
  for (const theme of THEMES) {
    const selector = theme === "white" ? ":root" : `[data-theme="${theme}"]`;
    const [style] = bySelector.get(selector) ?? [];
    assert.ok(style, `no palette for ${theme}`);
    const defined = PALETTE.filter((p) => style.getPropertyValue(p));
    // Only white (the root) and black define --danger; the others inherit white's.
    const expected = theme === "white" || theme === "black" ? PALETTE : PALETTE.filter((p) => p !== "--danger");
    assert.deepEqual(defined, expected, theme);
  }
  assert.equal(prop('[data-theme="lemon"]', "--on-accent").trim(), "#3a2f00");
  assert.equal(prop(".btn.primary", "color"), "var(--on-accent)");
});

test("the six shipped fonts have face rules that swap in", () => {
  // Read from the text: the DOM's style parser drops the src and font-display descriptors.
  const faces = [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, body]) => ({
    family: body.match(/font-family:\s*"([^"]+)"/)?.[1],
    file: body.match(/src:\s*url\("([^"]+)"\)\s*format\("truetype"\)/)?.[1],
    swap: /font-display:\s*swap\s*;/.test(body),
  }));
  const families = faces.map((f) => f.family);
  assert.deepEqual(families.sort(), [...FONTS.map((f) => f.id), "LotteriaChab"].sort());
  for (const face of faces) {
    assert.ok(face.swap, `${face.family} swaps`);
    assert.ok(face.file && existsSync(new URL(face.file, STYLES)), `${face.family}: ${face.file} is shipped`);
  }
});

test("the toast animations move with translate and scale, never transform", () => {
  const cases = [
    // [classes, keyframes, duration, timing, from, to]
    [
      ".toast.fx-pop.anim-in",
      "toast-fx-pop-in",
      "250ms",
      "cubic-bezier(0.2, 0.75, 0.3, 1)",
      { opacity: "0", scale: "0.85" },
      { opacity: "1", scale: "1" },
    ],
    [
      ".toast.fx-pop.anim-out",
      "toast-fx-pop-out",
      "180ms",
      "ease-in",
      { opacity: "1", scale: "1" },
      { opacity: "0", scale: "0.92" },
    ],
    [
      ".toast.fx-blinker.anim-in",
      "toast-fx-blinker-in",
      "340ms",
      "cubic-bezier(0.1, 0.9, 0.2, 1)",
      { opacity: "0", translate: "0 110%" },
      { opacity: "1", translate: "0 0" },
    ],
    [
      ".toast.fx-blinker.anim-out",
      "toast-fx-blinker-out",
      "180ms",
      "cubic-bezier(0.4, 0, 0.9, 0.4)",
      { opacity: "1", translate: "0 0" },
      { opacity: "0", translate: "0 110%" },
    ],
  ];
  for (const [selector, name, duration, timing, from, to] of cases) {
    assert.equal(prop(selector, "animation"), `${name} ${duration} ${timing} both`, selector);
    const frames = rules.find((r) => r.constructor.name === "CSSKeyframesRule" && r.name === name);
    assert.ok(frames, name);
    assert.doesNotMatch(frames.cssText, /transform/, name);
    const [first, last] = [frames.cssRules[0], frames.cssRules[frames.cssRules.length - 1]];
    for (const [frame, expected] of [
      [first, from],
      [last, to],
    ]) {
      for (const [p, v] of Object.entries(expected)) {
        assert.equal(frame.style.getPropertyValue(p), v, `${name} ${frame.keyText} ${p}`);
      }
    }
  }

  const reduced = rules.find((r) => r.media?.mediaText === "(prefers-reduced-motion: reduce)");
  assert.ok(reduced, "a reduced-motion block");
  const off = [...reduced.cssRules].find(
    (r) => /\.toast\.anim-in/.test(r.selectorText) && /\.toast\.anim-out/.test(r.selectorText),
  );
  assert.ok(off);
  assert.deepEqual(
    ["animation", "opacity", "translate", "scale"].map((p) => off.style.getPropertyValue(p)),
    ["none", "1", "none", "none"],
  );
});

test("layers stack in the agreed order", () => {
  const layers = [
    [".emoji-pop", 60],
    [".backdrop", 50],
    [".resize-grip", 40],
    [".titlebar", 30],
    [".hdr", 20],
    [".posedit-panel", 10],
    [".posedit-handle", 5],
    [".pe-pop", 5],
    [".toast-snooze", 3],
    [".toast-pill", 2],
    [".settings-body::before", -1],
  ];
  for (const [selector, z] of layers) {
    assert.equal(prop(selector, "z-index"), String(z), selector);
  }
});

test("the toast page's classes keep the page transparent and the backdrop dim", () => {
  const cases = [
    [".notify-body", "background", "transparent"],
    [".notify-body.overlay", "background", "transparent"],
    [".notify-body", "cursor", "pointer"],
    [".overlay-dim", "position", "fixed"],
    [".overlay-dim", "background", "rgba(20, 18, 16, 0.55)"],
    [".toast", "position", "absolute"],
    [".toast-img", "border-radius", "18px"],
    [".toast-img", "object-fit", "fill"],
    [".toast-pill", "pointer-events", "none"],
    // The message's line breaks show, and a long line wraps within the picture's width.
    [".toast-pill", "white-space", "pre-wrap"],
    [".toast-pill", "width", "max-content"],
    [".toast-pill", "max-width", "100%"],
    [".toast-pill.bg-white", "color", "#5a3b22"],
    [".toast-pill.bg-black", "color", "#fff8ef"],
    [".toast-pill.bg-none", "padding", "0px"],
    // The snooze control shows only while the pointer is over the toast.
    [".toast-snooze", "opacity", "0"],
    [".toast:hover .toast-snooze", "opacity", "1"],
  ];
  for (const [selector, name, value] of cases) {
    const parsed = document.createElement("div");
    parsed.style.setProperty(name, value);
    assert.equal(prop(selector, name), parsed.style.getPropertyValue(name), `${selector} ${name}`);
  }
});

test("the toast picture's shadow follows its outline, not its box", () => {
  // A box-shadow would draw a rectangle around a cut-out picture's transparent corners.
  const pictureRules = rules.filter((r) => r.selectorText?.includes(".toast-img"));
  assert.ok(pictureRules.length > 0);
  for (const rule of pictureRules) {
    assert.equal(rule.style.getPropertyValue("box-shadow"), "", rule.selectorText);
  }
  assert.equal(prop(".toast-img", "filter"), "drop-shadow(0 6px 14px rgba(60, 40, 20, 0.28))");
});

test("a reminder row's focus ring, drawn inside it, leaves its text clear and in place", () => {
  const px = (v) => Number.parseFloat(v);
  const inset = -px(prop(".rmain:focus-visible", "outline-offset"));
  for (const side of ["top", "right", "bottom", "left"]) {
    const padding = px(prop(".rmain", `padding-${side}`));
    assert.ok(padding - inset >= 2, `${side}: ${padding}px of padding against a ring ${inset}px inside`);
    assert.equal(px(prop(".rmain", `margin-${side}`)), -padding, `${side}: the text stays in place`);
  }
});

test("the toast window leaves room for the picture's and the pill's shadows", () => {
  const cases = [
    // selector, property, how far a shadow's blur reaches: a box shadow's blur length is its
    // reach; a drop shadow's is twice its deviation, seen to three deviations
    [".toast-img", "filter", 1.5],
    [".toast-pill.bg-white", "box-shadow", 1],
    [".toast-pill.bg-black", "box-shadow", 1],
  ];
  for (const [selector, name, blurReach] of cases) {
    const m = /(-?[\d.]+)(?:px)? (-?[\d.]+)(?:px)? ([\d.]+)px/.exec(prop(selector, name));
    assert.ok(m, `${selector}: a shadow with offsets and blur`);
    const [x, y, length] = m.slice(1).map(Number);
    const blur = length * blurReach;
    const reach = { top: blur - y, right: blur + x, bottom: blur + y, left: blur - x };
    for (const side of Object.keys(reach)) {
      assert.ok(SHADOW_ROOM[side] >= reach[side], `${selector} ${side}: ${reach[side]} px > ${SHADOW_ROOM[side]} px`);
    }
  }
});
