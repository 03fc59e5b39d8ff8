// The command line, as a person types it: information without a display,
// mistakes named in one line, and the options that act on the running
// program through its single-instance socket.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";

import { EXECUTABLE, startSession, waitFor } from "../../tools/desktop-session/session.js";

const run = promisify(execFile);

/** Runs the program with `args` and `env`; resolves with { code, stdout, stderr }. */
async function launch(args, env) {
  try {
    const { stdout, stderr } = await run(EXECUTABLE, args, { env, timeout: 30_000 });
    return { code: 0, stdout, stderr };
  } catch (error) {
    return { code: error.code, stdout: error.stdout, stderr: error.stderr };
  }
}

describe("the command line without a running program", () => {
  // No display, no bus: what needs neither must still answer.
  const bare = { PATH: process.env.PATH, ASAN_OPTIONS: "detect_leaks=0" };

  test("--version and --help print and exit 0", async () => {
    const version = await launch(["--version"], bare);
    assert.equal(version.code, 0);
    assert.match(version.stdout, /^velno-blinker \d+\.\d+\.\d+\n$/);
    const help = await launch(["--help"], bare);
    assert.equal(help.code, 0);
    for (const option of ["--open", "--test", "--pause", "--resume", "--quit"]) {
      assert.ok(help.stdout.includes(option), option);
    }
  });

  test("a mistake is named in one line on stderr, with status 2", async () => {
    for (const args of [["--bogus"], ["--pause", "0"], ["--test", "--quit"]]) {
      const result = await launch(args, bare);
      assert.equal(result.code, 2, args.join(" "));
      assert.equal(result.stdout, "");
      assert.match(result.stderr, /^velno-blinker: [^\n]+\n$/, args.join(" "));
    }
  });
});

describe("options that act on the running program", () => {
  let session;
  let app;

  before(async () => {
    session = await startSession();
  });

  after(async () => {
    await session?.close();
  });

  test("without a running program they say so and exit 1", async () => {
    for (const args of [["--test"], ["--pause", "5"], ["--resume"], ["--quit"]]) {
      const result = await launch(args, session.env);
      assert.equal(result.code, 1, args.join(" "));
      assert.equal(result.stderr, "velno-blinker: not running\n");
    }
  });

  test("--pause, --resume, --test and --quit reach the running program; --autostart does not", async () => {
    app = await session.launchAndWait();
    const pauseLabel = async () => (await session.trayMenu()).map((i) => i.label)[1];
    assert.equal(await pauseLabel(), "⏸ 잠시 멈춤");

    assert.equal((await launch(["--pause", "5"], session.env)).code, 0);
    await waitFor(async () => (await pauseLabel()) === "▶ 다시 시작", "the tray to show the pause");
    assert.equal((await launch(["--resume"], session.env)).code, 0);
    await waitFor(async () => (await pauseLabel()) === "⏸ 잠시 멈춤", "the tray to show the resume");

    // A start at login finds the program running and leaves it be: the settings
    // window it would have asked for first is not there when the toast is.
    assert.equal((await launch(["--autostart"], session.env)).code, 0);
    assert.equal((await launch(["--test"], session.env)).code, 0);
    await waitFor(async () => (await session.window("notify"))?.visible, "the test toast");
    assert.equal(await session.window("settings"), undefined);

    assert.equal((await launch(["--quit"], session.env)).code, 0);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
  });

  test("--open starts the program with its settings window", async () => {
    app = session.spawn("velno-blinker", EXECUTABLE, ["--open"]);
    await waitFor(async () => (await session.window("settings"))?.visible, "the settings window");
    assert.equal((await launch(["--quit"], session.env)).code, 0);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
  });
});
