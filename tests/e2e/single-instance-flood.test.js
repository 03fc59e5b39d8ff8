// The single-instance socket of a running instance under a flood of
// connections from the same user: garbage, idle connections held open, lines
// far longer than any message, half a message. The main loop answers on, a
// real second launch still hands over and opens the settings window, and the
// instance keeps none of the connections and does not grow in memory.

import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { createConnection } from "node:net";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { startSession, waitFor } from "../../tools/desktop-session/session.js";

const CONNECTIONS = 200;
const HUGE_LINE = 1 << 20;
const RSS_GROWTH_LIMIT = 20 << 20;

/** Resident set size of a process, in bytes. */
function rss(pid) {
  const kib = /^VmRSS:\s+(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return Number(kib[1]) * 1024;
}

/** How many connections on the Unix socket `path` process `pid` holds open. */
function heldConnections(pid, path) {
  const connected = new Set();
  for (const line of readFileSync("/proc/net/unix", "utf8").split("\n").slice(1)) {
    const fields = line.trim().split(/\s+/);
    // Num RefCount Protocol Flags Type St Inode Path; St 03 is connected.
    if (fields[7] === path && fields[5] === "03") connected.add(fields[6]);
  }
  let held = 0;
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    let target;
    try {
      target = readlinkSync(`/proc/${pid}/fd/${fd}`);
    } catch {
      continue; // closed meanwhile
    }
    const inode = /^socket:\[(\d+)\]$/.exec(target)?.[1];
    if (inode && connected.has(inode)) held++;
  }
  return held;
}

/**
 * Opens one connection and plays `kind` on it; resolves with the socket once
 * connected, or null when the instance refused it. Errors are expected: the
 * instance hangs up on whatever is not a launch.
 */
function connect(path, kind) {
  return new Promise((resolveSocket) => {
    const socket = createConnection({ path });
    socket.on("error", () => resolveSocket(null));
    socket.on("connect", () => {
      if (kind === "garbage") socket.end(randomBytes(512));
      else if (kind === "huge") socket.write("a".repeat(HUGE_LINE));
      else if (kind === "half") socket.write("activ");
      resolveSocket(socket);
    });
  });
}

/** Opens CONNECTIONS connections of every kind at once; their sockets (null where refused). */
async function flood(path) {
  const kinds = ["garbage", "idle", "huge", "half"];
  const sockets = await Promise.all(
    Array.from({ length: CONNECTIONS }, (_, i) => connect(path, kinds[i % kinds.length])),
  );
  assert.ok(sockets.some(Boolean), "no connection was accepted");
  return sockets;
}

describe("a flood on the single-instance socket", () => {
  let session;
  let app;
  let path;

  before(async () => {
    session = await startSession();
    app = await session.launchAndWait();
    path = join(session.env.XDG_RUNTIME_DIR, "com.velno-blinker.app", "socket");
  });

  after(async () => {
    await session?.close();
  });

  test("the main loop answers on and the instance keeps neither connections nor memory", async () => {
    const pid = app.proc.pid;
    // The probe sees a connection the instance holds.
    const probe = await connect(path, "idle");
    await waitFor(() => heldConnections(pid, path) === 1, "the instance to hold one idle connection");
    probe.destroy();
    await waitFor(() => heldConnections(pid, path) === 0, "the instance to see the hang-up");

    const rssBefore = rss(pid);
    for (let round = 0; round < 3; round++) {
      const sockets = await flood(path);
      assert.deepEqual(await session.windows(), [], `round ${round}`);
      // The instance lets go of every connection of the flood (idle ones at
      // the latest when they time out) while this side keeps them open.
      await waitFor(() => heldConnections(pid, path) === 0, "the instance to drop the flood's connections");
      for (const socket of sockets) socket?.destroy();
    }
    const growth = rss(pid) - rssBefore;
    assert.ok(growth < RSS_GROWTH_LIMIT, `resident memory grew by ${growth} bytes`);
    assert.equal(app.running, true);
  });

  test("a real launch in the middle of a flood is handed over and opens the settings window", async () => {
    const sockets = await flood(path);
    await session.openSettingsBySecondLaunch();
    assert.equal(await session.eval("settings", "return 6 * 7;"), 42);
    for (const socket of sockets) socket?.destroy();
  });
});
