// The toast page on a system that asks for reduced motion, with settings that cannot be loaded.

import { test, mock } from "node:test";
import assert from "node:assert/strict";
import {
  classes,
  flush,
  isVisible,
  loadPicture,
  picture,
  send,
  startNotifyPage,
  toastRoot,
} from "./helpers/notify-page.js";

const { fake, notify } = await startNotifyPage({
  payload: { message: "물 마시기", durationSeconds: 5 },
  reducedMotion: true,
});

test("the toast shows without animation and its timer hides the window at once", async () => {
  notify.initNotify();
  await loadPicture(picture(), 400, 300);
  assert.ok(isVisible());
  assert.deepEqual(classes(toastRoot()), ["toast"]);
  // No settings: the page keeps its default theme and still shows the toast.
  assert.equal(document.documentElement.hasAttribute("data-theme"), false);

  mock.timers.tick(5000);
  await flush();
  assert.equal(fake.ops("hide").length, 1);
  assert.deepEqual(classes(toastRoot()), ["toast"]);
});

test("a click hides at once, also for a dimmed toast", async () => {
  for (const dim of [false, true]) {
    fake.clear();
    send(fake, { message: "m", dim, toastAnim: "pop", durationSeconds: 0 });
    await loadPicture(picture(), 400, 300);
    assert.deepEqual(classes(toastRoot()), ["toast"], `dim ${dim}`);
    document.body.click();
    await flush();
    assert.equal(fake.ops("hide").length, 1, `dim ${dim}`);
    assert.deepEqual(classes(toastRoot()), ["toast"], `dim ${dim}`);
  }
});
