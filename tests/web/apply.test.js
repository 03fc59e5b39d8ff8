import { afterEach, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";
import { THEMES } from "../../web/theme/constants.js";

const dom = await installDom();
let stored = {};
const fake = installFakeShell({
  commands: {
    get_settings: () => stored,
    save_settings: ({ settings }) => {
      stored = settings;
      return null;
    },
  },
});
const A = await import("../../web/theme/apply.js");
const S = await import("../../web/state/settings.js");

const root = document.documentElement;
const body = document.body;
const prop = (el, name) => el.style.getPropertyValue(name);

// Replaces the live settings' fields in place, as the views do.
function use(fields) {
  for (const key of Object.keys(S.settings)) delete S.settings[key];
  Object.assign(S.settings, fields);
}

beforeEach(() => fake.clear());
afterEach(() => {
  delete document.fonts;
  globalThis.Image = dom.window.Image;
  fake.failWindowOps = false;
});

test("before the settings are loaded only applyTheme acts", async () => {
  assert.equal(S.settings, null);
  A.applyHomeBg();
  A.applyListColor();
  A.applyListFontColor();
  A.applyTitleColor();
  A.applyUiScale();
  A.applyAlwaysOnTop();
  await A.applyFonts();
  await A.fitHomeToImage();
  assert.equal(root.getAttribute("style"), null);
  assert.equal(body.getAttribute("style"), null);
  assert.equal(document.getElementById("custom-fonts"), null);
  assert.deepEqual(fake.windowOps, []);
  assert.deepEqual(fake.invoked, []);
  A.applyTheme("berry");
  assert.equal(root.getAttribute("data-theme"), "berry");
  await S.loadSettings();
});

test("applyTheme sets data-theme, white when empty", () => {
  for (const [theme, want] of [
    ["black", "black"],
    ["", "white"],
    [undefined, "white"],
    ["lemon", "lemon"],
  ]) {
    A.applyTheme(theme);
    assert.equal(root.getAttribute("data-theme"), want);
  }
});

test("applyHomeBg paints picture, default picture, plain colour or the theme colour", () => {
  const pic = 'url("app://localhost/file//home/me/My%20Pics/%EB%B9%B5%20%281%29.png")';
  const cases = [
    // settings, background image, colour, --scrim
    [{ homeBg: "/home/me/My Pics/빵 (1).png", homeBgScrim: 0.3 }, pic, "", "0.3"],
    [{ homeBg: "/home/me/My Pics/빵 (1).png", homeBgScrim: 0, homeBgColor: "#123" }, pic, "", "0"],
    [{ homeBg: "/home/me/My Pics/빵 (1).png" }, pic, "", "0.5"],
    [{ homeBg: "/home/me/My Pics/빵 (1).png", homeBgScrim: null, homeBgDefault: true }, pic, "", "0.5"],
    [{ homeBg: "", homeBgDefault: true, homeBgScrim: 0.7 }, 'url("home-bg.png")', "", "0.7"],
    [{ homeBgDefault: false, homeBgColor: "#abc", homeBgScrim: 0.7 }, "none", "rgb(170, 187, 204)", "0"],
    [{ homeBgColor: "red; color: blue" }, "none", "", "0"],
    [{ homeBg: "", homeBgDefault: false, homeBgColor: "" }, "none", "", "0"],
  ];
  for (const [fields, image, color, scrim] of cases) {
    use({ ...fields, homeBgRepeat: false });
    body.style.backgroundColor = "#010203";
    A.applyHomeBg();
    const label = JSON.stringify(fields);
    assert.equal(body.style.backgroundImage, image, label);
    assert.equal(body.style.backgroundColor, color, label);
    assert.equal(prop(body, "--scrim"), scrim, label);
    assert.match(body.style.backgroundSize, /^100%( auto)?$/, label); // "auto" may be left out
    assert.equal(body.style.backgroundRepeat, "no-repeat", label);
    assert.equal(body.style.color, "", label);
  }
  use({ homeBgDefault: true, homeBgRepeat: true });
  A.applyHomeBg();
  assert.equal(body.style.backgroundRepeat, "repeat-y");
});

test("list colour, list text colour and title colour follow the settings and the theme", () => {
  const cases = [
    // settings, --list-bg, --list-font-color, --title-color
    [{ theme: "", titleColor: "theme" }, "rgba(255, 255, 255, 1)", "", "#a3683b"],
    [{ theme: "white" }, "rgba(255, 253, 246, 1)", "", "#614630"],
    [{ theme: "black", titleColor: "theme" }, "rgba(38, 40, 44, 1)", "", "#7d93e8"],
    [{ theme: "black", titleColor: "" }, "rgba(38, 40, 44, 1)", "", "#614630"],
    [{ theme: "mint", titleColor: "theme", listOpacity: 0.5 }, "rgba(255, 255, 255, 0.5)", "", "#a3683b"],
    [
      { theme: "soda", listColor: "#abc", listOpacity: 0, listFontColor: "#123456", titleColor: "#ff0000" },
      "rgba(170, 187, 204, 0)",
      "#123456",
      "#ff0000",
    ],
  ];
  for (const [fields, listBg, listFont, title] of cases) {
    use(fields);
    A.applyTheme(fields.theme);
    A.applyListColor();
    A.applyListFontColor();
    A.applyTitleColor();
    const label = JSON.stringify(fields);
    assert.equal(prop(root, "--list-bg"), listBg, label);
    assert.equal(prop(root, "--list-font-color"), listFont, label);
    assert.equal(prop(root, "--title-color"), title, label);
  }
});

test("every theme's list base and title accent are the colours of its palette in the stylesheet", () => {
  const css = readFileSync(new URL("../../web/styles/base.css", import.meta.url), "utf8");
  const rgba = (hex) => `rgba(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(", ")}, 1)`;
  for (const id of THEMES) {
    const selector = id === "white" ? ":root {" : `[data-theme="${id}"] {`;
    const start = css.indexOf(selector);
    assert.ok(start >= 0, `palette of ${id}`);
    const block = css.slice(start, css.indexOf("}", start));
    const [, accent] = block.match(/--accent:\s*(#[0-9a-f]{6});/);
    const [, card] = block.match(/--card:\s*(#[0-9a-f]{6});/);
    use({ theme: id, titleColor: "theme" });
    A.applyTheme(id);
    A.applyListColor();
    A.applyTitleColor();
    assert.equal(prop(root, "--title-color"), accent, `${id} accent`);
    assert.equal(prop(root, "--list-bg"), rgba(card), `${id} card`);
  }
});

test("applyUiScale zooms the page and sizes the window", async () => {
  const cases = [
    // uiSize, homeHeight, zoom, window
    ["s", 0, "1", { width: 384, height: 428 }],
    ["m", undefined, "1.15", { width: 442, height: 492 }],
    ["l", 1200, "1.3", { width: 499, height: 1400 }],
    ["xl", 100, "1", { width: 384, height: 390 }],
    ["", 700, "1", { width: 384, height: 700 }],
  ];
  for (const [uiSize, homeHeight, zoom, size] of cases) {
    use({ uiSize, homeHeight });
    fake.clear();
    A.applyUiScale();
    assert.equal(root.style.zoom, zoom, uiSize);
    await new Promise(setImmediate);
    assert.deepEqual(
      fake.ops("setSize").map((o) => o.args),
      [size],
      `${uiSize} ${homeHeight}`,
    );
  }
});

test("window operations that fail are ignored", async () => {
  fake.failWindowOps = true;
  use({ uiSize: "m", alwaysOnTop: true });
  A.applyUiScale();
  A.applyAlwaysOnTop();
  await new Promise(setImmediate);
  assert.deepEqual(
    fake.windowOps.map((o) => o.op),
    ["setSize", "setAlwaysOnTop"],
  );
});

test("applyAlwaysOnTop sets the window level, absent counts as false", async () => {
  const cases = [
    [true, true],
    [false, false],
    [undefined, false],
    ["yes", false],
  ];
  for (const [value] of cases) {
    use({ alwaysOnTop: value });
    A.applyAlwaysOnTop();
  }
  await new Promise(setImmediate);
  assert.deepEqual(
    fake.ops("setAlwaysOnTop").map((o) => o.args),
    cases.map(([, want]) => want),
  );
});

test("applyFonts writes a face rule per custom font and picks the family", async () => {
  const fonts = [
    { name: "One", path: "/fonts/one.ttf" },
    { name: "Two", path: '/fonts/my "two").ttf' },
    { name: "Again", path: "/fonts/one.ttf" },
  ];
  const cases = [
    // bodyFont, --bodyfont
    ['/fonts/my "two").ttf', '"CF_1"'],
    ["/fonts/one.ttf", '"CF_2"'], // a shared path: the later entry wins
    ["Jua", '"Jua"'],
    ["", '"Gamja Flower"'],
    ['Evil"; } body { color: red', '"Evil\\"; } body { color: red"'],
  ];
  for (const [bodyFont, family] of cases) {
    use({ customFonts: fonts, bodyFont });
    await A.applyFonts();
    assert.equal(prop(root, "--bodyfont"), family, bodyFont);
  }
  const style = document.getElementById("custom-fonts");
  assert.equal(style.parentNode, document.head);
  assert.deepEqual(style.textContent.split("\n"), [
    '@font-face { font-family: "CF_0"; src: url("app://localhost/file//fonts/one.ttf"); font-display: swap; }',
    '@font-face { font-family: "CF_1"; src: url("app://localhost/file//fonts/my%20%22two%22%29.ttf"); font-display: swap; }',
    '@font-face { font-family: "CF_2"; src: url("app://localhost/file//fonts/one.ttf"); font-display: swap; }',
  ]);
  // The browser's own parser sees exactly three face rules.
  assert.equal(style.sheet.cssRules.length, 3);

  use({ customFonts: [], bodyFont: "Dongle" });
  await A.applyFonts();
  assert.equal(document.querySelectorAll("#custom-fonts").length, 1);
  assert.equal(style.textContent, "");
  assert.equal(prop(root, "--bodyfont"), '"Dongle"');
});

test("applyFonts waits for the font to load, and a failed load still applies it", async () => {
  const requests = [];
  document.fonts = {
    load(font) {
      let settle;
      const p = new Promise((resolve, reject) => (settle = { resolve, reject }));
      requests.push({ font, settle });
      return p;
    },
  };
  use({ bodyFont: "Gaegu", customFonts: [] });
  let done = false;
  const first = A.applyFonts().then(() => (done = true));
  await new Promise(setImmediate);
  assert.equal(requests[0].font, '16px "Gaegu"');
  assert.equal(done, false);
  assert.notEqual(prop(root, "--bodyfont"), '"Gaegu"');
  requests[0].settle.reject(new Error("no such font"));
  await first;
  assert.equal(prop(root, "--bodyfont"), '"Gaegu"');

  // Two quick changes: the first load settling last must not win.
  use({ bodyFont: "Jua", customFonts: [] });
  const a = A.applyFonts();
  use({ bodyFont: "Dongle", customFonts: [] });
  const b = A.applyFonts();
  await new Promise(setImmediate);
  requests[2].settle.resolve([]);
  await b;
  requests[1].settle.resolve([]);
  await a;
  assert.equal(prop(root, "--bodyfont"), '"Dongle"');
});

// An off-screen picture that "loads" with the size given for its address.
function fakeImages(sizes) {
  globalThis.Image = class {
    set src(url) {
      this.requested = url;
      queueMicrotask(() => {
        if (!(url in sizes)) return this.onerror?.();
        [this.naturalWidth, this.naturalHeight] = sizes[url];
        this.onload?.();
      });
    }
  };
}

test("fitHomeToImage snaps the height to the picture, saves and resizes", async () => {
  fakeImages({
    "app://localhost/file//pics/wide.png": [1000, 100],
    "app://localhost/file//pics/tall.png": [100, 1000],
    "app://localhost/file//pics/empty.png": [0, 0],
    "home-bg.png": [1149, 1281],
  });
  const cases = [
    // settings, homeHeight after
    [{ homeBg: "/pics/wide.png", homeHeight: 600 }, 390],
    [{ homeBg: "/pics/tall.png", homeHeight: 600 }, 1400],
    [{ homeBg: "", homeBgColor: "#abc", homeHeight: 600 }, 428],
    [{ homeBg: "", homeBgDefault: true, homeHeight: 0, uiSize: "m" }, 428],
  ];
  for (const [fields, height] of cases) {
    use(fields);
    fake.clear();
    await A.fitHomeToImage();
    await new Promise(setImmediate);
    assert.equal(S.settings.homeHeight, height, JSON.stringify(fields));
    assert.equal(fake.calls("save_settings").at(-1).args.settings.homeHeight, height);
    const scale = fields.uiSize === "m" ? 1.15 : 1;
    assert.deepEqual(fake.ops("setSize").at(-1).args, {
      width: Math.round(384 * scale),
      height: Math.min(1400, Math.max(390, Math.round(height * scale))),
    });
  }
  for (const homeBg of ["/pics/missing.png", "/pics/empty.png"]) {
    use({ homeBg, homeHeight: 600 });
    fake.clear();
    await A.fitHomeToImage();
    await new Promise(setImmediate);
    assert.equal(S.settings.homeHeight, 600, homeBg);
    assert.deepEqual(fake.invoked, []);
    assert.deepEqual(fake.windowOps, []);
  }
});

test("fileToDataUrl reads a file through its file URL into a data: URL", async () => {
  const realFetch = globalThis.fetch;
  const requested = [];
  globalThis.fetch = async (url) => {
    requested.push(url);
    if (url.endsWith("/missing.png")) throw new TypeError("load failed");
    return { status: 200, blob: async () => new dom.window.Blob(["hi"], { type: "image/png" }) };
  };
  try {
    assert.equal(await A.fileToDataUrl("/pics/빵 1.png"), "data:image/png;base64,aGk=");
    assert.equal(requested[0], "app://localhost/file//pics/%EB%B9%B5%201.png");
    await assert.rejects(A.fileToDataUrl("/pics/missing.png"));
  } finally {
    globalThis.fetch = realFetch;
  }
});
