import { beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { installFakeShell } from "./helpers/fake-shell.js";

let stored = null;
const fake = installFakeShell({
  commands: {
    get_settings: () => stored,
    save_settings: (args) => {
      stored = args.settings;
      return null;
    },
  },
});
const repo = await import("../../web/state/settings.js");
const { setLang } = await import("../../web/i18n/index.js");

const sample = () => ({
  language: "en",
  theme: "black",
  bodyFont: "Jua",
  customFonts: [{ name: "Mine", path: "/f/mine.ttf" }],
  homeBg: "",
  homeBgColor: "",
  homeBgDefault: false,
  homeBgRepeat: false,
  homeBgScrim: 0.5,
  titleColor: "theme",
  listFontColor: "",
  listColor: "#abc",
  listOpacity: 0.8,
  uiSize: "m",
  homeHeight: 0,
  alwaysOnTop: true,
  toastDefaults: null,
  reminders: [{ id: "r1", name: "물", kind: "interval" }],
});

beforeEach(() => {
  stored = sample();
  fake.clear();
});

test("settings is null until loadSettings resolves, then the live loaded record", async () => {
  assert.equal(repo.settings, null);
  const pending = repo.loadSettings();
  assert.equal(repo.settings, null);
  const loaded = await pending;
  assert.equal(repo.settings, loaded);
  assert.deepEqual(loaded, sample());
  assert.deepEqual(fake.calls("get_settings"), [{ name: "get_settings", args: undefined }]);
});

test("a failed load passes the rejection to the caller and keeps the old copy", async () => {
  await repo.loadSettings();
  const before = repo.settings;
  const saved = fake.commands.get_settings;
  fake.commands.get_settings = () => {
    throw new Error("broken");
  };
  try {
    await assert.rejects(repo.loadSettings(), (e) => e === "broken");
    assert.equal(repo.settings, before);
  } finally {
    fake.commands.get_settings = saved;
  }
});

test("persist sends complete snapshots in call order and the last one is stored", async () => {
  await repo.loadSettings();
  repo.settings.theme = "melon";
  assert.equal(repo.persist(), undefined);
  repo.settings.theme = "soda";
  repo.settings.reminders.push({ id: "r2", name: "쉬기", kind: "daily" });
  repo.persist();
  const sent = fake.calls("save_settings").map((c) => c.args.settings);
  assert.equal(sent.length, 2);
  assert.deepEqual(sent[0], { ...sample(), theme: "melon" });
  assert.equal(sent[1].theme, "soda");
  assert.equal(sent[1].reminders.length, 2);
  assert.deepEqual(Object.keys(sent[1]), Object.keys(sample()));
  await new Promise(setImmediate);
  assert.deepEqual(stored, repo.settings);
});

test("a failed save is told once in the UI language, with its reason, until a save succeeds", async () => {
  await repo.loadSettings();
  const saved = fake.commands.save_settings;
  const alerts = [];
  const savedAlert = window.alert;
  window.alert = (text) => alerts.push(text);
  const settle = () => new Promise(setImmediate);
  const cases = [
    // [UI language, what the native side rejects with, the message box text]
    [
      "ko",
      "No space left on device",
      "설정을 저장하지 못했습니다: No space left on device. 바꾼 내용은 앱을 끝낼 때까지만 유지됩니다.",
    ],
    [
      "en",
      new Error("Read-only file system"),
      "Settings could not be saved: Read-only file system. Your change lasts until the app quits.",
    ],
  ];
  try {
    for (const [lang, reason, shown] of cases) {
      setLang(lang);
      alerts.length = 0;
      fake.commands.save_settings = () => Promise.reject(reason);
      repo.persist();
      repo.persist();
      await settle();
      assert.deepEqual(alerts, [shown], lang);
      // A save that succeeds re-arms the message for the next failure.
      fake.commands.save_settings = saved;
      repo.persist();
      await settle();
    }
    assert.equal(fake.calls("save_settings").length, 6);
  } finally {
    fake.commands.save_settings = saved;
    window.alert = savedAlert;
    setLang("ko");
  }
});

test("THEME_FIELDS lists the 15 appearance keys in order", () => {
  assert.deepEqual(repo.THEME_FIELDS, [
    "theme",
    "bodyFont",
    "customFonts",
    "homeBg",
    "homeBgColor",
    "homeBgDefault",
    "homeBgRepeat",
    "homeBgScrim",
    "titleColor",
    "listFontColor",
    "listColor",
    "listOpacity",
    "uiSize",
    "homeHeight",
    "toastDefaults",
  ]);
});

test("currentThemeData is a fresh theme document of the current appearance", async () => {
  await repo.loadSettings();
  delete repo.settings.uiSize;
  repo.settings.homeHeight = undefined;
  const doc = repo.currentThemeData();
  assert.deepEqual(Object.keys(doc), [
    "_blinker",
    "v",
    "theme",
    "bodyFont",
    "customFonts",
    "homeBg",
    "homeBgColor",
    "homeBgDefault",
    "homeBgRepeat",
    "homeBgScrim",
    "titleColor",
    "listFontColor",
    "listColor",
    "listOpacity",
    "toastDefaults",
  ]);
  assert.equal(doc._blinker, "theme");
  assert.equal(doc.v, 1);
  assert.equal(doc.homeBg, "");
  assert.equal(doc.homeBgDefault, false);
  assert.equal(doc.toastDefaults, null);
  assert.deepEqual(doc.customFonts, [{ name: "Mine", path: "/f/mine.ttf" }]);
  assert.equal(JSON.stringify(doc).includes("reminders"), false);
  doc.customFonts[0].path = "/elsewhere.ttf";
  assert.equal(repo.settings.customFonts[0].path, "/f/mine.ttf");
});
