// The settings view stand-in: loads, applies the appearance, renders one line, reveals.

import { test } from "node:test";
import assert from "node:assert/strict";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";

installDom({ url: "app://localhost/index.html?view=settings" });
let answer = () => Promise.reject("unreadable");
const fake = installFakeShell({ commands: { get_settings: () => answer() } });
const { initSettings } = await import("../../web/views/home.js");
const { getLang } = await import("../../web/i18n/index.js");

test("without settings the window stays hidden", async () => {
  await initSettings();
  assert.ok(document.body.classList.contains("settings-body"));
  assert.equal(document.getElementById("app").innerHTML, "");
  assert.deepEqual(fake.windowOps, []);
});

test("with settings it applies the appearance, renders, then shows the window", async () => {
  answer = () => ({ language: "en", theme: "black", uiSize: "m", titleColor: "theme", alwaysOnTop: true });
  await initSettings();
  await new Promise(setImmediate);
  assert.equal(getLang(), "en");
  assert.equal(document.documentElement.getAttribute("data-theme"), "black");
  assert.equal(document.documentElement.style.getPropertyValue("--title-color"), "#7d93e8");
  assert.match(document.getElementById("app").textContent, /BLINKER.*Settings/s);
  assert.deepEqual(
    fake.windowOps.map((o) => o.op),
    ["setSize", "setAlwaysOnTop", "show"],
  );
});
