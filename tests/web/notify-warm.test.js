// A toast page made ready ahead of its toast: it starts without a payload and shows
// whatever was put on show before it listened (web/views/notify.js).

import { test } from "node:test";
import assert from "node:assert/strict";
import { flush, pill, send, startNotifyPage, toastRoot } from "./helpers/notify-page.js";

test("a page started without a toast renders nothing, then the toast already on show, and later ones", async () => {
  const { fake, notify } = await startNotifyPage({
    getSettings: () => ({ theme: "melon", customFonts: [] }),
  });
  let answer;
  fake.commands.get_toast = () => new Promise((resolve) => (answer = resolve));

  notify.initNotify();
  await flush();
  assert.equal(fake.calls("get_toast").length, 1);
  assert.equal(toastRoot(), null);
  assert.equal(fake.windowOps.length, 0);

  answer({ name: "물 마시기", message: "", toastAnim: "none", durationSeconds: 0 });
  await flush();
  assert.equal(pill().textContent, "물 마시기");

  send(fake, { name: "스트레칭", message: "", toastAnim: "none", durationSeconds: 0 });
  assert.equal(pill().textContent, "스트레칭");
  assert.equal(fake.calls("get_toast").length, 1);
});
