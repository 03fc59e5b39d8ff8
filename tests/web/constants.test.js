import { afterEach, test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../web/i18n/index.js";
import * as C from "../../web/theme/constants.js";

afterEach(() => setLang("ko"));

test("the theme tables cover the seven themes in swatch order", () => {
  assert.deepEqual(C.THEMES, ["white", "strawberry", "berry", "melon", "lemon", "soda", "black"]);
  for (const table of [C.THEME_NAMES.ko, C.THEME_NAMES.en, C.THEME_DOT]) {
    assert.deepEqual(Object.keys(table), C.THEMES);
  }
  assert.equal(C.THEME_DOT.black, "#2b2b2b");
});

test("themeName follows the UI language, Korean for others, the id when unknown", () => {
  const cases = [
    ["ko", "white", "푸딩"],
    ["en", "white", "Pudding"],
    ["en", "soda", "Soda"],
    ["fr", "melon", "멜론"],
    ["en", "mint", "mint"],
    ["ko", "constructor", "constructor"],
  ];
  for (const [lang, id, want] of cases) {
    setLang(lang);
    assert.equal(C.themeName(id), want, `${lang}: ${id}`);
  }
});

test("fontName follows the UI language, Korean for others", () => {
  const cases = [
    // lang, font, want
    ["ko", "Nanum Pen Script", "나눔손글씨 펜"],
    ["ko", "Gaegu", "Gaegu 개구"],
    ["en", "Nanum Pen Script", "Nanum Pen Script"],
    ["en", "Gamja Flower", "Gamja Flower"],
    ["en", "Jua", "Jua"],
    ["fr", "Jua", "주아"],
  ];
  for (const [lang, id, want] of cases) {
    setLang(lang);
    assert.equal(C.fontName(C.FONTS.find((f) => f.id === id)), want, `${lang}: ${id}`);
  }
});

test("styleLabel reads the language's styles table, else the key", () => {
  const cases = [
    ["ko", "image", "이미지"],
    ["en", "overlay", "Full screen"],
    ["fr", "card", "카드"],
    ["en", "banner", "banner"],
  ];
  for (const [lang, k, want] of cases) {
    setLang(lang);
    assert.equal(C.styleLabel(k), want, `${lang}: ${k}`);
  }
});

test("fonts, sizes, geometry and emoji", () => {
  assert.deepEqual(
    C.FONTS.map((f) => f.id),
    ["Gaegu", "Nanum Pen Script", "Gamja Flower", "Dongle", "Jua"],
  );
  assert.equal(C.DEFAULT_BODY_FONT, "Gamja Flower");
  assert.deepEqual(C.UI_SIZES, ["s", "m", "l"]);
  assert.deepEqual({ ...C.UI_SCALE }, { s: 1, m: 1.15, l: 1.3 });
  assert.equal(C.HOME_BASE_W, 384);
  assert.equal(C.HOME_DEFAULT_H, Math.round((384 * 1281) / 1149));
  const widest = Math.round(C.HOME_BASE_W * Math.max(...Object.values(C.UI_SCALE)));
  assert.ok(widest <= C.HOME_MAX_W, `${widest} fits within ${C.HOME_MAX_W}`);
  assert.ok(C.HOME_MIN_H <= C.HOME_DEFAULT_H && C.HOME_DEFAULT_H <= C.HOME_MAX_H);
  assert.equal(C.EMOJIS.length, 36);
  assert.equal(new Set(C.EMOJIS).size, 36);
  assert.deepEqual([C.EMOJIS[0], C.EMOJIS[27], C.EMOJIS[35]], ["💧", "❤️", "🧹"]);
});
