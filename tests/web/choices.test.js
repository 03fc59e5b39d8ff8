import { test } from "node:test";
import assert from "node:assert/strict";
import { storedLabel, withStored } from "../../web/core/choices.js";
import { setLang } from "../../web/i18n/index.js";

test("withStored adds a stored value that is not a choice, numbers in order, text at the end", () => {
  const cases = [
    // choices, stored, want
    [[5, 10, 60], 10, [5, 10, 60]],
    [[5, 10, 60], 7, [5, 7, 10, 60]],
    [[5, 10, 60], 1, [1, 5, 10, 60]],
    [[5, 10, 60], 88, [5, 10, 60, 88]],
    [[3, 60, 0], -5, [-5, 3, 60, 0]],
    [[3, 60, 0], 90, [3, 60, 0, 90]],
    [["a", "b"], "c", ["a", "b", "c"]],
    [["a", "b"], "", ["a", "b", ""]],
    [["1", "2"], 1, ["1", "2", 1]],
    [[5, 10], undefined, [5, 10]],
    [[5, 10], null, [5, 10]],
  ];
  for (const [choices, stored, want] of cases) {
    const frozen = Object.freeze([...choices]);
    assert.deepEqual(withStored(frozen, stored), want, `${JSON.stringify(choices)} + ${stored}`);
  }
});

test("the label of a stored value names it in the current language", () => {
  setLang("ko");
  assert.equal(storedLabel("fade"), "저장된 값: fade");
  setLang("en");
  assert.equal(storedLabel("fade"), "Saved value: fade");
  setLang("ko");
});
