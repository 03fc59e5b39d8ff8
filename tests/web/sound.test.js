import { afterEach, beforeEach, mock, test } from "node:test";
import assert from "node:assert/strict";
import { installFakeShell } from "./helpers/fake-shell.js";

installFakeShell();
const { beep, playSound } = await import("../../web/core/sound.js");

const flush = () => new Promise(setImmediate);

// The web view's audio layer, faked: fetch of the file route, <audio>, and AudioContext.
let layer;
function installAudioLayer() {
  layer = {
    files: { "/snd/ding.wav": "RIFF" },
    fetched: [],
    audios: [],
    contexts: [],
    playResult: () => Promise.resolve(),
    audioFails: false,
    contextFails: false,
    contextState: "running",
  };
  globalThis.fetch = async (url) => {
    layer.fetched.push(url);
    const path = decodeURIComponent(new URL(url).pathname.slice("/file/".length));
    if (path === "/snd/404.wav") return { status: 404, blob: async () => new Blob(["not found"]) };
    if (!(path in layer.files)) throw new TypeError("load failed");
    return { status: 200, blob: async () => new Blob([layer.files[path]], { type: "audio/wav" }) };
  };
  globalThis.Audio = class extends EventTarget {
    constructor(src) {
      super();
      if (layer.audioFails) throw new Error("no audio element");
      this.src = src;
      this.played = 0;
      layer.audios.push(this);
    }
    play() {
      this.played++;
      return layer.playResult(this);
    }
  };
  globalThis.AudioContext = class {
    constructor() {
      if (layer.contextFails) throw new Error("no audio device");
      this.state = layer.contextState;
      this.currentTime = 3;
      this.destination = { kind: "destination" };
      this.log = [];
      this.closed = 0;
      this.resumed = 0;
      layer.contexts.push(this);
    }
    createOscillator() {
      const osc = new EventTarget();
      Object.assign(osc, {
        kind: "osc",
        type: "",
        frequency: { value: 0 },
        connect: (n) => this.log.push(["connect", "osc", n.kind]),
        start: (t) => this.log.push(["start", t]),
        stop: (t) => this.log.push(["stop", t]),
      });
      return (this.osc = osc);
    }
    createGain() {
      const param = {
        setValueAtTime: (v, t) => this.log.push(["set", v, t]),
        exponentialRampToValueAtTime: (v, t) => this.log.push(["ramp", v, t]),
      };
      return { kind: "gain", gain: param, connect: (n) => this.log.push(["connect", "gain", n.kind]) };
    }
    resume() {
      this.resumed++;
      return new Promise(() => {}); // refused autoplay: never settles
    }
    close() {
      this.closed++;
      this.state = "closed";
      return Promise.resolve();
    }
  };
}

let created;
let revoked;
beforeEach(() => {
  installAudioLayer();
  created = [];
  revoked = [];
  const make = URL.createObjectURL;
  mock.method(URL, "createObjectURL", (blob) => {
    created.push(make(blob));
    return created.at(-1);
  });
  mock.method(URL, "revokeObjectURL", (url) => revoked.push(url));
});
afterEach(() => {
  mock.restoreAll();
  mock.timers.reset();
});

test("a silent or missing reminder plays nothing", async () => {
  for (const r of [undefined, null, {}, { soundOn: false, soundPath: "/snd/ding.wav" }, { soundOn: "true" }]) {
    assert.doesNotThrow(() => playSound(r));
  }
  await flush();
  assert.deepEqual([layer.fetched, layer.audios, layer.contexts], [[], [], []]);
});

test("the tone is a 660 Hz sine rising to 0.2 and fading by 0.4 s", async () => {
  playSound({ soundOn: true, soundPath: "" });
  assert.equal(layer.contexts.length, 1);
  const ctx = layer.contexts[0];
  assert.equal(ctx.osc.type, "sine");
  assert.equal(ctx.osc.frequency.value, 660);
  assert.deepEqual(ctx.log, [
    ["connect", "osc", "gain"],
    ["connect", "gain", "destination"],
    ["set", 0.0001, 3],
    ["ramp", 0.2, 3.02],
    ["ramp", 0.0001, 3.4],
    ["start", 3],
    ["stop", 3.42],
  ]);
  assert.equal(ctx.resumed, 0);
  assert.equal(ctx.closed, 0);
  ctx.osc.dispatchEvent(new Event("ended"));
  await flush();
  assert.equal(ctx.closed, 1);
  assert.equal(layer.fetched.length, 0);
});

test("a sound file is fetched and played from a blob: URL, released when it ends", async () => {
  playSound({ soundOn: true, soundPath: "/snd/ding.wav" });
  await flush();
  assert.deepEqual(layer.fetched, ["app://localhost/file//snd/ding.wav"]);
  assert.equal(layer.audios.length, 1);
  const [audio] = layer.audios;
  assert.match(audio.src, /^blob:/);
  assert.equal(audio.played, 1);
  assert.equal(layer.contexts.length, 0);
  assert.deepEqual(revoked, []);
  audio.dispatchEvent(new Event("ended"));
  assert.deepEqual(revoked, [audio.src]);
});

test("a file that cannot be played falls back to the tone, once", async () => {
  const refused = () => Promise.reject(new DOMException("autoplay refused", "NotAllowedError"));
  const cases = [
    ["missing file", { path: "/snd/gone.wav" }],
    ["error status", { path: "/snd/404.wav" }],
    ["play refused", { play: refused }],
    ["unsupported format", { play: () => Promise.reject(new DOMException("bad", "NotSupportedError")) }],
    ["fails after starting", { play: () => Promise.resolve(), decodeError: true }],
    ["refused and errors", { play: refused, decodeError: true }],
    ["no audio element", { audioFails: true }],
  ];
  for (const [label, c] of cases) {
    installAudioLayer();
    created = [];
    revoked = [];
    if (c.play) layer.playResult = c.play;
    layer.audioFails = c.audioFails ?? false;
    playSound({ soundOn: true, soundPath: c.path ?? "/snd/ding.wav" });
    await flush();
    if (c.decodeError) layer.audios[0].dispatchEvent(new Event("error"));
    await flush();
    assert.equal(layer.contexts.length, 1, label);
    assert.equal(layer.contexts[0].osc.frequency.value, 660, label);
    assert.deepEqual(revoked, created, `${label}: blob URL released`);
  }
});

test("a tone whose context stays suspended asks to resume and gives up after a time limit", async () => {
  mock.timers.enable({ apis: ["setTimeout"] });
  layer.contextState = "suspended";
  beep();
  const [ctx] = layer.contexts;
  assert.equal(ctx.resumed, 1);
  mock.timers.tick(999);
  await flush();
  assert.equal(ctx.closed, 0);
  mock.timers.tick(1);
  await flush();
  assert.equal(ctx.closed, 1);

  // Resumed in time: the context lives until the tone has ended.
  beep();
  const late = layer.contexts[1];
  late.state = "running";
  mock.timers.tick(1000);
  await flush();
  assert.equal(late.closed, 0);
  late.osc.dispatchEvent(new Event("ended"));
  await flush();
  assert.equal(late.closed, 1);
});

test("without audio the tone is silent and nothing throws; tones overlap", () => {
  layer.contextFails = true;
  assert.doesNotThrow(() => beep());
  assert.doesNotThrow(() => playSound({ soundOn: true }));
  layer.contextFails = false;
  playSound({ soundOn: true });
  playSound({ soundOn: true, soundPath: "" });
  assert.equal(layer.contexts.length, 2);
});
