// The reader of gdbus's GVariant text, on answers as gdbus prints them.

import assert from "node:assert/strict";
import { test } from "node:test";

import { parseGVariant, parseGVariantString } from "../../tools/desktop-session/gvariant.js";

// A dbusmenu GetLayout answer: a submenu, a hidden item, and a label that
// holds quotes, brackets, a backslash and a tab.
const LAYOUT =
  `(uint32 2, (0, {'children-display': <'submenu'>}, [<(2, {'label': <'설정 열기'>}, @av [])>, ` +
  `<(3, {'children-display': <'submenu'>, 'label': <'⏸ 잠시 멈춤'>}, [<(4, {'label': <'30분'>}, @av [])>, ` +
  `<(5, {'label': <"it's \\"quoted\\" {x} (y) [z] <w> \\\\ ok\\t">}, @av [])>])>, ` +
  `<(6, {'visible': <false>, 'label': <'▶ 다시 시작'>}, @av [])>, <(7, {'label': <'종료'>}, @av [])>]))\n`;

test("values read as plain JavaScript", () => {
  const cases = [
    ["('text',)", ["text"]],
    ["(objectpath '/MenuBar',)", ["/MenuBar"]],
    ["(<true>, <false>)", [true, false]],
    ["(int32 -3, uint64 18, byte 0x1f, 2.5, -1e3)", [-3, 18, 31, 2.5, -1000]],
    ["@a{sv} {}", {}],
    ["({'a': <@as []>, 'b': <['x', 'y']>},)", [{ a: [], b: ["x", "y"] }]],
    ["('\\u00e9\\n\\U0001f600',)", ["é\n😀"]],
    ["(b'bytes',)", ["bytes"]],
    ["()", []],
  ];
  for (const [text, expected] of cases) {
    assert.deepEqual(parseGVariant(text), expected, text);
  }
});

test("a dbusmenu layout reads as nested [id, properties, children]", () => {
  const [revision, [rootId, rootProps, items]] = parseGVariant(LAYOUT);
  assert.equal(revision, 2);
  assert.equal(rootId, 0);
  assert.equal(rootProps["children-display"], "submenu");
  assert.deepEqual(
    items.map(([id, props, children]) => [id, props.label, props.visible, children.map(([, p]) => p.label)]),
    [
      [2, "설정 열기", undefined, []],
      [3, "⏸ 잠시 멈춤", undefined, ["30분", "it's \"quoted\" {x} (y) [z] <w> \\ ok\t"]],
      [6, "▶ 다시 시작", false, []],
      [7, "종료", undefined, []],
    ],
  );
});

test("text that is not one whole value is refused", () => {
  for (const text of ["", "(1, 2", "('open)", "{'a' <1>}", "(1) 2", "<1"]) {
    assert.throws(() => parseGVariant(text), undefined, text);
  }
});

test("the first string is read out of any answer", () => {
  assert.equal(parseGVariantString(`("{\\"ok\\": 'yes'}",)\n`), `{"ok": 'yes'}`);
  assert.throws(() => parseGVariantString("(5,)"));
});
