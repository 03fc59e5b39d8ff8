// Reading an edited element's text with its line breaks (web/core/editable-text.js), over the
// shapes contenteditable leaves behind. jsdom has no layout, so innerText is no reference here.

import { test } from "node:test";
import assert from "node:assert/strict";
import { JSDOM } from "jsdom";
import { editableText } from "../../web/core/editable-text.js";

const { document } = new JSDOM().window;

test("line breaks from <br>, kept newlines and block children each become one \\n", () => {
  const cases = [
    // [inner HTML of the edited element, text]
    ["Hello", "Hello"],
    ["", ""],
    ["Hello<br>World", "Hello\nWorld"],
    ["Hello\nWorld", "Hello\nWorld"],
    ["Hello<br><br>World", "Hello\n\nWorld"],
    ["Hello<br>", "Hello\n"],
    ["<b>Hel</b>lo<br><i>Wo<br>rld</i>", "Hello\nWo\nrld"],
    ["Hello<div>World</div>", "Hello\nWorld"],
    ["Hello<div>World</div>!", "Hello\nWorld\n!"],
    ["<div>Hello</div><div>World</div>", "Hello\nWorld"],
    ["<p>Hello</p><p>World</p>", "Hello\nWorld"],
    ["<div>Hello<br></div><div>World</div>", "Hello\nWorld"],
    ["<div>Hello</div><div><br></div><div>World</div>", "Hello\n\nWorld"],
    ["Hello<div><br></div><div>World</div>", "Hello\n\nWorld"],
    ["<div><div>Hello</div></div><div>World</div>", "Hello\nWorld"],
    ["Hello<div></div>World", "Hello\nWorld"],
    ["a&nbsp; b<!-- note -->", "a  b"],
  ];
  for (const [html, want] of cases) {
    const el = document.createElement("span");
    el.innerHTML = html;
    assert.equal(editableText(el), want, html);
  }
});
