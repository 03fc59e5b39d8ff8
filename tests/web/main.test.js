import { test } from "node:test";
import assert from "node:assert/strict";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";

// A page loaded without a query. Settings cannot be loaded, so the settings view stops early.
await installDom({ url: "app://localhost/index.html" });
const fake = installFakeShell({ commands: { get_settings: () => Promise.reject("no settings") } });
const { viewInit } = await import("../../web/main.js");
const { initSettings } = await import("../../web/views/home.js");
const { initNotify } = await import("../../web/views/notify.js");
const { initPosEdit } = await import("../../web/views/posedit.js");

test("the page skeleton holds the two containers and loads main.js as a module", () => {
  assert.equal(document.documentElement.lang, "ko");
  assert.equal(document.characterSet, "UTF-8");
  assert.equal(document.title, "BLINKER");
  const meta = (sel) => document.querySelector(sel)?.getAttribute("content");
  assert.equal(meta('meta[http-equiv="Cache-Control"]'), "no-store");
  assert.equal(meta('meta[name="viewport"]'), "width=device-width, initial-scale=1.0");
  assert.equal(document.querySelector('link[rel="stylesheet"]').getAttribute("href"), "styles.css");
  const kids = [...document.body.children];
  assert.deepEqual(kids.map((el) => el.id || el.tagName), ["app", "modal", "SCRIPT"]);
  assert.equal(document.getElementById("app").innerHTML, "");
  assert.equal(document.getElementById("modal").innerHTML, "");
  assert.equal(kids[2].type, "module");
  assert.equal(kids[2].getAttribute("src"), "/main.js");
});

test("the view query parameter picks the view", async () => {
  const cases = [
    ["", initSettings],
    ["?view=", initSettings],
    ["?view=settings", initSettings],
    ["?view=whatever", initSettings],
    ["?view=Notify", initSettings],
    ["?view=notify", initNotify],
    ["?other=1&view=notify", initNotify],
    ["?view=posedit", initPosEdit],
  ];
  for (const [search, init] of cases) assert.equal(await viewInit(search), init, search);
});

test("loading the page ran the settings view for a page without a query", async () => {
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(fake.calls("get_settings").length, 1);
  assert.ok(document.body.classList.contains("settings-body"));
});

test("no drag ever starts in a page", () => {
  document.getElementById("app").innerHTML = '<img src="memo-bg.png"><a href="#x">link</a>';
  for (const el of [document.querySelector("img"), document.querySelector("a"), document.body]) {
    const e = new window.Event("dragstart", { bubbles: true, cancelable: true });
    el.dispatchEvent(e);
    assert.equal(e.defaultPrevented, true, el.tagName);
  }
});
