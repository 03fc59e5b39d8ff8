// The position editor stand-in closes its window.

import { test } from "node:test";
import assert from "node:assert/strict";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";

installDom({ url: "app://localhost/index.html?view=posedit" });
const fake = installFakeShell({ label: "posedit" });
const { initPosEdit } = await import("../../web/views/posedit.js");

test("the editor stand-in closes its window", async () => {
  initPosEdit();
  await new Promise(setImmediate);
  assert.deepEqual(fake.windowOps, [{ op: "close", args: undefined }]);
});
