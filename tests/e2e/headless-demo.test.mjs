// The run command without a display: the headless demo starts its own
// session, opens a test toast and the settings window through the tray and
// leaves a screenshot of each at the paths it prints.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { test } from "node:test";

import { EXECUTABLE, SCREEN } from "../../tools/desktop-session/session.js";

const run = promisify(execFile);
const DEMO = new URL("../../scripts/headless-demo.mjs", import.meta.url).pathname;

test("the headless demo prints the paths of a toast's and the settings window's screenshots", async () => {
  const dir = mkdtempSync(join(tmpdir(), "blinker-demo-"));
  try {
    const { stdout } = await run("node", [DEMO, EXECUTABLE, dir], { timeout: 120_000 });
    const shots = Object.fromEntries(
      [...stdout.matchAll(/^(settings window|test toast):\s+(\S+)$/gm)].map((m) => [m[1], m[2]]),
    );
    assert.deepEqual(Object.keys(shots).sort(), ["settings window", "test toast"], stdout);
    const sizes = {};
    for (const [what, file] of Object.entries(shots)) {
      assert.ok(file.startsWith(dir), `${what}: ${file}`);
      const { stdout: size } = await run("identify", ["-format", "%w %h", file]);
      const [width, height] = size.split(" ").map(Number);
      // A window's own picture, not the whole screen nor a sliver of it.
      assert.ok(width >= 200 && height >= 200 && width < SCREEN.width, `${what}: ${size}`);
      sizes[what] = size;
    }
    assert.notEqual(sizes["settings window"], sizes["test toast"]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
