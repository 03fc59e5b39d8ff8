// Crash-safe saves, seen from outside: the real application is killed with
// SIGKILL at random moments while it writes. After every kill settings.json
// parses and is either the document before the write or the one written,
// every stored picture is whole (its name is the FNV-1a hash of its bytes),
// and the next start comes up on what was left.
//
// Two kinds of write are cut: the repair a start-up saves at once (cheap to
// repeat hundreds of times) and the saves and pictures a settings page sends
// in a loop. Each test is bounded in count and in time (BLINKER_CRASH_SECONDS,
// default 75, per test). A temporary file a kill leaves is gone after the
// next start that gets that far.

import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, watch, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { liveProcesses, startSession, waitFor } from "../../tools/desktop-session/session.js";

const BUDGET_MS = Number(process.env.BLINKER_CRASH_SECONDS ?? 75) * 1000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** FNV-1a 64 of `bytes`, as lower-case hex without leading zeros. */
function fnv1a64(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of bytes) {
    hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  }
  return hash.toString(16);
}

// Runs in the settings page: saves documents that differ in `theme` (and
// carry a 100 kB pass-through key, so a write takes a while) and stores a
// 192 KiB picture after each, without end. Returns the base document.
const SAVE_LOOP = (round) => `
  const shell = window.__BLINKER__;
  const base = await shell.invoke("get_settings");
  base.reminders[0].crashTestPadding = "x".repeat(100000);
  const zeros = "A".repeat(4 * 65536);
  (async () => {
    for (let n = 0; ; n++) {
      await shell.invoke("save_settings", { settings: { ...base, theme: "save-${round}-" + n } });
      const tag = btoa(("p${round}-" + n).padEnd(12));
      await shell.invoke("save_theme_image", { dataUrl: "data:image/png;base64," + tag + zeros });
    }
  })();
  return base;
`;

async function killGroup(app) {
  const pgid = app.proc.pid;
  try {
    process.kill(-pgid, "SIGKILL");
  } catch {
    // already gone
  }
  await app.exited;
  await waitFor(() => liveProcesses(pgid).length === 0, "the killed processes to end");
}

/**
 * Resolves once a temporary file of `name` ("." + name + ".tmp-" + six
 * characters, as the application writes before it renames) appears in `folder`, or after
 * `fallbackMs` if none does. Call `close()` when done.
 */
function whenWriting(folder, name, fallbackMs) {
  let watcher;
  let timer;
  const pattern = new RegExp(`^\\.${name.replace(".", "\\.")}\\.tmp-[A-Za-z0-9]{6}$`);
  const seen = new Promise((resolveSeen) => {
    watcher = watch(folder, (_event, file) => {
      if (file && pattern.test(file)) resolveSeen();
    });
    timer = setTimeout(resolveSeen, fallbackMs);
  });
  return {
    seen,
    close() {
      watcher.close();
      clearTimeout(timer);
    },
  };
}

/** The outcome of one kill, for the closing diagnostic. */
function tally(counts, outcome) {
  counts[outcome] = (counts[outcome] ?? 0) + 1;
}

/** Names in `folder` that are neither settings.json nor a damaged one kept aside. */
function strays(folder) {
  return readdirSync(folder).filter(
    (n) => n !== "settings.json" && !n.startsWith("settings.json.damaged-"),
  );
}

/** Whether `folder` holds a stray that was not among `before`: a write the kill cut. */
function cutMidWrite(folder, before) {
  return strays(folder).some((n) => !before.includes(n));
}

describe("writes cut by SIGKILL", () => {
  let session;
  let folder;
  let file;

  before(async () => {
    session = await startSession();
    folder = join(session.configHome, "VELNO-Blinker");
    file = join(folder, "settings.json");
    // The first start writes the defaults.
    await killGroup(await session.launchAndWait());
  });

  after(async () => {
    await session?.close();
  });

  test("a start-up repair: the legacy or the repaired document", async (t) => {
    const legacy = JSON.parse(readFileSync(file, "utf8"));
    legacy.theme = "pink";
    // Enough to keep the write busy for a moment, little enough to read fast.
    legacy.reminders[0].crashTestPadding = "x".repeat(100_000);
    const repaired = { ...legacy, theme: "strawberry" };
    const started = Date.now();
    const counts = {};
    // How long a start takes to reach the write, from the rounds that wait for it.
    let untilWrite = 1000;
    for (let round = 0; round < 300 && Date.now() - started < BUDGET_MS; round++) {
      writeFileSync(file, JSON.stringify(legacy, null, 2));
      const before = strays(folder);
      const writing = whenWriting(folder, "settings.json", 10_000);
      const launched = Date.now();
      const app = session.launch();
      // Every other round the kill follows the start of the write closely;
      // the others fall anywhere in the start-up up to a little past the write.
      if (round % 2 === 0) {
        await writing.seen;
        untilWrite = Date.now() - launched;
        await sleep(Math.random() * 5);
      } else {
        await sleep(Math.random() * untilWrite * 1.2);
      }
      await killGroup(app);
      writing.close();

      const now = JSON.parse(readFileSync(file, "utf8"));
      assert.deepEqual(now, now.theme === "pink" ? legacy : repaired, `round ${round}`);
      tally(counts, now.theme === "pink" ? "legacy" : "repaired");
      if (cutMidWrite(folder, before)) tally(counts, "cut mid-write");
    }
    t.diagnostic(JSON.stringify({ ...counts, temporaries: strays(folder).length }));
    assert.ok((counts.legacy ?? 0) + (counts.repaired ?? 0) > 0);

    // A start that gets through removes what the kills left.
    await killGroup(await session.launchAndWait());
    assert.deepEqual(strays(folder), []);
  });

  test("saves from a page: the old or a new document, pictures always whole", async (t) => {
    const pictures = join(session.dataHome, "com.velno-blinker.app", "theme-images");
    const started = Date.now();
    const counts = {};
    for (let round = 0; round < 100 && Date.now() - started < BUDGET_MS; round++) {
      const app = await session.launchAndWait();
      const old = JSON.parse(readFileSync(file, "utf8"));
      const before = strays(folder);
      // A second launch hands over to the running instance: its settings window opens.
      const second = session.launch();
      await second.exited;
      const base = await waitFor(() => session.eval("settings", SAVE_LOOP(round)), "the settings page");
      await sleep(Math.random() * 400);
      await killGroup(app);

      const text = readFileSync(file, "utf8");
      let now;
      assert.doesNotThrow(() => {
        now = JSON.parse(text);
      }, `round ${round}: settings.json does not parse:\n${text.slice(0, 200)}`);
      if (now.theme === old.theme) {
        assert.deepEqual(now, old, `round ${round}: neither the old nor a new document`);
        tally(counts, "old");
      } else {
        assert.match(now.theme, new RegExp(`^save-${round}-\\d+$`), `round ${round}`);
        assert.deepEqual(now, { ...base, theme: now.theme }, `round ${round}: a torn document`);
        tally(counts, "new");
      }
      if (cutMidWrite(folder, before)) tally(counts, "cut mid-write");

      for (const name of existsSync(pictures) ? readdirSync(pictures) : []) {
        const match = /^bg-([0-9a-f]+)\.png$/.exec(name);
        if (!match) continue; // a temporary file the kill left
        const bytes = readFileSync(join(pictures, name));
        assert.equal(fnv1a64(bytes), match[1], `round ${round}: ${name} is not whole`);
      }
    }

    // Whatever the last kill left, the application starts on it and answers.
    const app = await session.launchAndWait();
    assert.equal(app.running, true);
    t.diagnostic(JSON.stringify({ ...counts, temporaries: strays(folder).length }));
    assert.ok((counts.old ?? 0) + (counts.new ?? 0) > 0);
  });
});
