import { test } from "node:test";
import assert from "node:assert/strict";
import { contrastText, fileName, hexToRgba, normTime } from "../../web/core/util.js";

test("hexToRgba reads 3- and 6-digit hex with or without #", () => {
  const cases = [
    ["#fff", 0.5, "rgba(255, 255, 255, 0.5)"],
    ["#2b2926", 1, "rgba(43, 41, 38, 1)"],
    ["", 1, "rgba(0, 0, 0, 1)"],
    ["abc", 0, "rgba(170, 187, 204, 0)"],
    ["##abc", 1, "rgba(0, 0, 0, 1)"], // only the first # goes; "#abc" has no leading digit
    ["#12zz56", 1, "rgba(0, 0, 18, 1)"], // reading stops at the first non-hex character
    ["0x10", 1, "rgba(0, 0, 0, 1)"], // no base prefix: "0" then stop
    [" fff", 1, "rgba(0, 0, 0, 1)"], // no leading blanks either
    ["#123456789", 0.25, "rgba(69, 103, 137, 0.25)"], // taken to 32 bits: 0x23456789
    [undefined, 1, "rgba(0, 0, 0, 1)"],
  ];
  for (const [hex, a, want] of cases) assert.equal(hexToRgba(hex, a), want, `hexToRgba(${hex}, ${a})`);
});

test("contrastText switches to cream at luminance 0.6 and below", () => {
  const cases = [
    [undefined, "#5a3b22"],
    ["", "#5a3b22"],
    ["#", "#5a3b22"],
    ["#ffffff", "#5a3b22"],
    ["#000", "#fff8ef"],
    ["#999999", "#fff8ef"], // exactly 0.6
    ["#9a9a9a", "#5a3b22"],
    ["ff0000", "#fff8ef"],
    ["#ffff00", "#5a3b22"],
  ];
  for (const [hex, want] of cases) assert.equal(contrastText(hex), want, `contrastText(${hex})`);
});

test("fileName keeps the last segment after / or \\", () => {
  const cases = [
    ["/a/b/c.png", "c.png"],
    ["C:\\Users\\me\\pic.gif", "pic.gif"],
    ["/a\\b/c d.wav", "c d.wav"],
    ["/a/b/", ""],
    ["C:\\dir\\", ""],
    ["plain.ttf", "plain.ttf"],
  ];
  for (const [p, want] of cases) assert.equal(fileName(p), want, `fileName(${p})`);
});

test("normTime turns loose entry into HH:MM or null", () => {
  const cases = [
    ["18 : 00", "18:00"],
    ["2359", "23:59"],
    ["0000", "00:00"],
    ["9:05", "09:05"],
    ["930", "09:30"],
    ["0930", "09:30"],
    ["12:3", "01:23"],
    ["오전 7시 30분", "07:30"],
    ["2400", null],
    ["1260", null],
    ["7", null],
    ["12345", null],
    ["", null],
    [null, null],
    [undefined, null],
  ];
  for (const [s, want] of cases) assert.equal(normTime(s), want, `normTime(${s})`);
});
