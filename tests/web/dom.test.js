import { test } from "node:test";
import assert from "node:assert/strict";
import { ICONS, esc, ic } from "../../web/core/dom.js";

test("esc replaces the five markup characters and nothing else", () => {
  const cases = [
    [null, ""],
    [undefined, ""],
    [0, "0"],
    [false, "false"],
    ["a<b & 'c'", "a&lt;b &amp; &#39;c&#39;"],
    ['"x">', "&quot;x&quot;&gt;"],
    ["&amp;", "&amp;amp;"],
    ["물 마시기 💧 /\\`", "물 마시기 💧 /\\`"],
  ];
  for (const [s, want] of cases) assert.equal(esc(s), want, `esc(${s})`);
});

test("ICONS holds the five line drawings", () => {
  assert.deepEqual(Object.keys(ICONS), ["repeat", "clock", "music", "reset", "play"]);
  assert.equal(ICONS.clock, '<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 2"/>');
  assert.equal((ICONS.repeat.match(/<path /g) || []).length, 4);
  assert.match(ICONS.music, /<path d="M9 18V5l10-2v13"\/>/);
  assert.equal((ICONS.music.match(/ r="3"/g) || []).length, 2);
  assert.equal(ICONS.reset, '<path d="M3 12a9 9 0 1 0 3-6.7L3 8"/><path d="M3 3v5h5"/>');
  assert.equal(ICONS.play, '<path d="M6 4l14 8-14 8z"/>');
});

test("ic frames an icon in an outline svg; an unknown name gives an empty frame", () => {
  const frame = (body) =>
    '<svg class="ic" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2"' +
    ` stroke-linecap="round" stroke-linejoin="round">${body}</svg>`;
  assert.equal(ic("play"), frame(ICONS.play));
  for (const name of ["nope", "constructor", "toString", undefined]) assert.equal(ic(name), frame(""), String(name));
});
