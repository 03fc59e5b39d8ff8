import { afterEach, test } from "node:test";
import assert from "node:assert/strict";
import { installFakeShell } from "./helpers/fake-shell.js";

const fake = installFakeShell({
  commands: { get_paused: () => true, set_paused: ({ paused }) => (paused ? null : Promise.reject("nope")) },
});
const { fetchFile, fileUrl, invoke, shell } = await import("../../web/core/ipc.js");

const realFetch = globalThis.fetch;
afterEach(() => {
  globalThis.fetch = realFetch;
});

test("shell is the injected object and invoke forwards to it", async () => {
  assert.equal(shell, fake.bridge);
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
