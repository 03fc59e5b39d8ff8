import { afterEach, test } from "node:test";
import assert from "node:assert/strict";
import { installFakeShell } from "./helpers/fake-shell.js";

const fake = installFakeShell({
  label: "notify",
  commands: { get_paused: () => true, set_paused: ({ paused }) => (paused ? null : Promise.reject("nope")) },
  windowHandlers: {
    minimize: () => {
      throw new Error("no window manager");
    },
  },
});
const ipc = await import("../../web/core/ipc.js");
const { emit, fetchFile, fileUrl, invoke, listen, listenOnce, listenWindow, onWindowResized, parsePayload } = ipc;

const realFetch = globalThis.fetch;
afterEach(() => {
  globalThis.fetch = realFetch;
  fake.failWindowOps = false;
  fake.clear();
});

test("only verbs are exported, not the injected object", () => {
  assert.equal(Object.hasOwn(ipc, "shell"), false);
  for (const [name, value] of Object.entries(ipc)) assert.equal(typeof value, "function", name);
});

test("invoke forwards to the injected object", async () => {
  assert.equal(await invoke("get_paused"), true);
  assert.equal(await invoke("set_paused", { paused: true }), null);
  await assert.rejects(invoke("set_paused", { paused: false }), (e) => e === "nope");
  await assert.rejects(invoke("no_such_command"), /unknown command/);
  assert.deepEqual(fake.invoked, [
    { name: "get_paused", args: undefined },
    { name: "set_paused", args: { paused: true } },
    { name: "set_paused", args: { paused: false } },
    { name: "no_such_command", args: undefined },
  ]);
});

test("each window verb asks the current window for its operation", async () => {
  fake.innerSize = { width: 800, height: 600 };
  fake.scaleFactor = 2;
  const cases = [
    ["showWindow", [], { op: "show", args: undefined }, undefined],
    ["hideWindow", [], { op: "hide", args: undefined }, undefined],
    ["closeWindow", [], { op: "close", args: undefined }, undefined],
    ["startWindowDrag", [], { op: "startDragging", args: undefined }, undefined],
    ["setWindowAlwaysOnTop", [true], { op: "setAlwaysOnTop", args: true }, undefined],
    ["setWindowSize", [384, 500], { op: "setSize", args: { width: 384, height: 500 } }, undefined],
    ["setWindowPosition", [10, -4], { op: "setPosition", args: { x: 10, y: -4 } }, undefined],
    ["windowInnerSize", [], { op: "innerSize", args: undefined }, { width: 800, height: 600 }],
    ["windowScaleFactor", [], { op: "scaleFactor", args: undefined }, 2],
  ];
  for (const [verb, args, op, answer] of cases) {
    fake.clear();
    assert.deepEqual(await ipc[verb](...args), answer, verb);
    assert.deepEqual(fake.windowOps, [op], verb);
  }
});

test("a window operation that fails or throws gives a rejected promise", async () => {
  await assert.rejects(ipc.minimizeWindow(), /no window manager/);
  fake.failWindowOps = true;
  await assert.rejects(ipc.setWindowSize(1, 2), (e) => e === "setSize failed");
});

test("listeners get the payload; a one-time listener only the first", async () => {
  const appEvents = [];
  const windowEvents = [];
  const once = [];
  const sizes = [];
  const stopApp = await listen("tray-shown", (payload) => appEvents.push(payload));
  const stop = await listenWindow("notify-payload", (payload) => windowEvents.push(payload));
  await listenOnce("posedit-done", (payload) => once.push(payload));
  await onWindowResized((size) => sizes.push(size));
  fake.deliver("notify-payload", "{}");
  fake.deliver("posedit-done", { posX: 0.2 });
  fake.deliver("posedit-done", { posX: 0.9 });
  fake.resize(768, 856);
  fake.deliver("tray-shown", false);
  fake.deliver("tray-shown", true);
  stop();
  stopApp();
  fake.deliver("notify-payload", "late");
  fake.deliver("tray-shown", false);
  assert.deepEqual(appEvents, [false, true]);
  assert.deepEqual(windowEvents, ["{}"]);
  assert.deepEqual(once, [{ posX: 0.2 }]);
  assert.deepEqual(sizes, [{ width: 768, height: 856 }]);
});

test("emit reaches every page, this one included", async () => {
  const heard = [];
  await listenOnce("posedit-done", (payload) => heard.push(payload));
  await emit("posedit-done", { dim: true });
  assert.deepEqual(fake.emitted, [{ event: "posedit-done", payload: { dim: true } }]);
  assert.deepEqual(heard, [{ dim: true }]);
});

test("parsePayload takes an object or the JSON text of one", () => {
  const cases = [
    [{ a: 1 }, { a: 1 }],
    ['{"a":1}', { a: 1 }],
    ["[1]", [1]],
    ["{not json", null],
    ['"text"', null],
    ["null", null],
    ["", null],
    [null, null],
    [undefined, null],
    [7, null],
  ];
  for (const [payload, want] of cases) assert.deepEqual(parsePayload(payload), want, JSON.stringify(payload));
});

test("fileUrl percent-encodes every byte outside the unreserved set", () => {
  const base = "app://localhost/file/";
  const cases = [
    ["/home/me/pic.png", "/home/me/pic.png"],
    ["/home/me/My Pictures/a b.png", "/home/me/My%20Pictures/a%20b.png"],
    ["/tmp/it's (1) *!.png", "/tmp/it%27s%20%281%29%20%2A%21.png"],
    ['/tmp/q"x".ttf', "/tmp/q%22x%22.ttf"],
    ["/tmp/#a?b=c&d;e.wav", "/tmp/%23a%3Fb%3Dc%26d%3Be.wav"],
    ["/tmp/a\\b%2e.gif", "/tmp/a%5Cb%252e.gif"],
    ["/사진/빵.png", "/%EC%82%AC%EC%A7%84/%EB%B9%B5.png"],
    ["/tmp/x\n}.png", "/tmp/x%0A%7D.png"],
    ["/ok-._~/file", "/ok-._~/file"],
  ];
  for (const [path, want] of cases) assert.equal(fileUrl(path), base + want, path);
});

test("fileUrl resolves dot segments so the address stays on the file route", () => {
  const cases = [
    ["/a/./b/../c.png", "/a/c.png"],
    ["/../../etc/passwd", "/etc/passwd"],
    ["/a//b.png", "/a/b.png"],
    ["/a/.../b.png", "/a/.../b.png"],
  ];
  for (const [path, want] of cases) assert.equal(fileUrl(path), "app://localhost/file/" + want, path);
});

test("no path leaves the file route, a url() or a quoted CSS string", () => {
  const paths = [
    "/a/../../..",
    "/x/%2e%2e/%2E./y",
    "/it's\")';}@import url(x)",
    "/ \t\r\n\f\\",
    "/é/日本/😀/\u0000",
    "/a?b#c",
  ];
  for (const path of paths) {
    const url = fileUrl(path);
    assert.match(url, /^app:\/\/localhost\/file\/[A-Za-z0-9\-._~/%]*$/, path);
    const parsed = new URL(url);
    assert.equal(parsed.host, "localhost");
    assert.ok(parsed.pathname.startsWith("/file/"), `${path} -> ${parsed.pathname}`);
    assert.equal(parsed.search + parsed.hash, "");
  }
  // Decoding the route gives back the path the file system would read.
  const decoded = decodeURIComponent(new URL(fileUrl("/a b/(c)/'d'/빵.png")).pathname.slice("/file/".length));
  assert.equal(decoded, "/a b/(c)/'d'/빵.png");
});

test("fetchFile reads through the file route and rejects an unreadable file", async () => {
  const requested = [];
  const answer = { "/ok.wav": 200, "/nostatus.wav": 0, "/missing.wav": 404 };
  globalThis.fetch = async (url) => {
    requested.push(url);
    const path = decodeURIComponent(new URL(url).pathname.slice("/file/".length));
    if (!(path in answer)) throw new TypeError("load failed");
    return { status: answer[path], blob: async () => new Blob([path]) };
  };
  assert.equal(await (await fetchFile("/ok.wav")).text(), "/ok.wav");
  assert.equal(await (await fetchFile("/nostatus.wav")).text(), "/nostatus.wav");
  await assert.rejects(fetchFile("/missing.wav"), /404/);
  await assert.rejects(fetchFile("/gone.wav"), /load failed/);
  assert.equal(requested[0], "app://localhost/file//ok.wav");
});
