// The reminder editor on a jsdom page with the fake shell: the working copy, the form rules
// applied on save, the position editor round trip, delete, preview and cancel.

import { beforeEach, mock, test } from "node:test";
import assert from "node:assert/strict";
import { installDom } from "./helpers/dom.js";
import { installFakeShell } from "./helpers/fake-shell.js";

const dom = await installDom();
const STORED = {
  language: "ko",
  theme: "white",
  reminders: [
    {
      id: "r1",
      name: "물 마시기",
      enabled: true,
      kind: "interval",
      intervalMinutes: 50,
      startTime: "09:00",
      endTime: "18:00",
      times: ["09:00"],
      weekdays: [0, 1, 2, 3, 4, 5, 6],
      emoji: "💧",
      message: "물 마실 시간이에요!",
      imagePath: "",
      soundOn: true,
      soundPath: "",
      durationSeconds: 10,
      style: "image",
      dim: false,
      msgBgColor: "#123456",
      posX: 0.5,
      toastW: 250,
    },
    {
      id: "r2",
      name: "영양제",
      enabled: true,
      kind: "daily",
      intervalMinutes: 25,
      startTime: "09:00",
      endTime: "18:00",
      times: ["09:00", "21:00"],
      weekdays: [1, 3, 5],
      emoji: "💊",
      message: "",
      imagePath: "/pics/pill.png",
      soundOn: false,
      soundPath: "",
      durationSeconds: 7,
      style: "image",
      dim: false,
    },
  ],
};
let picks = {};
const fake = installFakeShell({
  commands: {
    get_settings: () => STORED,
    save_settings: () => null,
    preview_reminder: () => null,
    open_pos_editor: () => null,
    pick_file: ({ kind }) => picks[kind] ?? null,
  },
});
const { openEditor } = await import("../../web/views/editor.js");
const repo = await import("../../web/state/settings.js");
const { setLang } = await import("../../web/i18n/index.js");
const { fileUrl } = await import("../../web/core/ipc.js");
// The home view runs underneath, as in the app: a saved or deleted reminder shows in its list.
await (await import("../../web/views/home.js")).initSettings();

const $ = (id) => document.getElementById(id);
const modal = () => document.getElementById("modal");
const flush = () => new Promise(setImmediate);
const press = (el) => el.dispatchEvent(new dom.window.MouseEvent("mousedown", { bubbles: true }));
const type = (id, text) => {
  $(id).value = text;
  $(id).dispatchEvent(new dom.window.Event("input", { bubbles: true }));
};
const leave = (id) => $(id).dispatchEvent(new dom.window.FocusEvent("blur"));
const pick = (r, keys) => Object.fromEntries(keys.map((k) => [k, r[k]]));
const saves = () => fake.calls("save_settings").map((c) => c.args.settings);
const lastSaved = () => saves().at(-1);

beforeEach(async () => {
  setLang("ko");
  await repo.loadSettings();
  modal().innerHTML = "";
  picks = {};
  fake.clear();
});

// prettier-ignore
const NEW_KEYS = [
  "id", "name", "enabled", "kind", "intervalMinutes", "startTime", "endTime", "times", "weekdays",
  "style", "msgBg", "msgScale", "dim", "posX", "posY", "msgX", "msgY", "toastW", "toastH", "textW",
  "textH", "toastLock", "emoji", "message", "imagePath", "soundOn", "soundPath", "durationSeconds",
];

test("a new reminder saved untouched is the default interval reminder at the end of the list", () => {
  openEditor(-1);
  assert.equal(document.querySelector(".dlg-title").firstChild.textContent, "새 알림");
  assert.equal($("f-del"), null);
  $("f-save").click();

  const list = lastSaved().reminders;
  assert.equal(list.length, 3);
  assert.deepEqual(list.slice(0, 2), STORED.reminders);
  const r = list[2];
  assert.deepEqual(Object.keys(r), NEW_KEYS);
  assert.match(r.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  const { id, ...rest } = r;
  assert.deepEqual(rest, {
    name: "새 알림",
    enabled: true,
    kind: "interval",
    intervalMinutes: 50,
    startTime: "09:00",
    endTime: "18:00",
    times: ["09:00"],
    weekdays: [0, 1, 2, 3, 4, 5, 6],
    style: "image",
    msgBg: "white",
    msgScale: 1,
    dim: false,
    posX: 0.5,
    posY: 0.5,
    msgX: 0.5,
    msgY: 0.5,
    toastW: null,
    toastH: null,
    textW: null,
    textH: null,
    toastLock: true,
    emoji: "🔔",
    message: "",
    imagePath: "",
    soundOn: true,
    soundPath: "",
    durationSeconds: 10,
  });
  assert.deepEqual(repo.settings.reminders[2], r);
  assert.equal(modal().innerHTML, "");
  assert.match(document.getElementById("app").textContent, /새 알림/);

  openEditor(-1);
  $("f-save").click();
  assert.notEqual(lastSaved().reminders[3].id, id);
});

test("collect: blank name and emoji fall back, start and end times are normalised or reset", () => {
  const cases = [
    {
      name: "   ",
      emoji: "",
      start: "9",
      end: "25:00",
      want: { name: "이름", emoji: "🔔", startTime: "09:00", endTime: "18:00" },
    },
    {
      name: "  쉬기 ",
      emoji: "🧘",
      start: "930",
      end: "18 : 30",
      want: { name: "쉬기", emoji: "🧘", startTime: "09:30", endTime: "18:30" },
    },
    {
      name: "x",
      emoji: "💧",
      start: "",
      end: "7:5",
      want: { name: "x", emoji: "💧", startTime: "09:00", endTime: "18:00" },
    },
  ];
  for (const c of cases) {
    openEditor(0);
    type("f-name", c.name);
    type("f-emoji", c.emoji);
    $("f-start").value = c.start;
    $("f-end").value = c.end;
    $("f-save").click();
    const r = lastSaved().reminders[0];
    assert.deepEqual(
      { name: r.name, emoji: r.emoji, startTime: r.startTime, endTime: r.endTime },
      c.want,
      JSON.stringify(c),
    );
  }
});

test("leaving a time input normalises readable text and leaves the rest as typed", () => {
  openEditor(0);
  for (const [typed, shown] of [
    ["930", "09:30"],
    ["7:5", "7:5"],
    ["abc", "abc"],
    ["2359", "23:59"],
  ]) {
    $("f-start").value = typed;
    leave("f-start");
    assert.equal($("f-start").value, shown);
  }
});

test("daily times: bad and duplicate entries are dropped, the list stays sorted, × removes", () => {
  openEditor(0);
  $("f-kind").querySelector('[data-v="daily"]').click();
  assert.ok($("panel-interval").classList.contains("hidden"));
  assert.ok(!$("panel-daily").classList.contains("hidden"));
  const add = (text) => {
    $("f-newtime").value = text;
    $("f-addtime").click();
  };
  const chips = () => [...document.querySelectorAll("#f-times .chip")].map((c) => c.firstChild.textContent);

  add("7:5");
  assert.deepEqual(chips(), ["09:00"]);
  add("07:05");
  add("0705");
  add("21:00");
  add("25:00");
  assert.deepEqual(chips(), ["07:05", "09:00", "21:00"]);
  assert.equal($("f-newtime").value, "", "the box empties after an add");
  document.querySelectorAll("#f-times .chip button")[1].click();
  assert.deepEqual(chips(), ["07:05", "21:00"]);

  $("f-save").click();
  const r = lastSaved().reminders[0];
  assert.equal(r.kind, "daily");
  assert.deepEqual(r.times, ["07:05", "21:00"]);
});

test("weekdays are read from the boxes, Sunday first; none checked saves an empty list", () => {
  openEditor(1);
  const boxes = [...document.querySelectorAll(".day input")];
  assert.deepEqual(
    boxes.map((b) => b.checked),
    [false, true, false, true, false, true, false],
  );
  assert.deepEqual(
    boxes.map((b) => b.nextElementSibling.textContent),
    ["일", "월", "화", "수", "목", "금", "토"],
  );
  boxes[6].checked = true;
  boxes[0].checked = true;
  $("f-save").click();
  assert.deepEqual(lastSaved().reminders[1].weekdays, [0, 1, 3, 5, 6]);

  openEditor(0);
  for (const b of document.querySelectorAll(".day input")) b.checked = false;
  $("f-save").click();
  assert.deepEqual(lastSaved().reminders[0].weekdays, []);
});

// A stored value that is none of a control's choices: the control shows it as a choice of
// its own, in both languages, and Save without a touch keeps the reminder as it was.
test("a stored value outside the choices is shown as one more choice and kept by Save", () => {
  const shown = (id) => {
    const el = $(id);
    if (el.tagName === "SELECT") return el.selectedOptions[0].textContent;
    // A segmented button too narrow for the whole label shows the value and is named by it.
    const on = el.querySelector(".on");
    return on.getAttribute("aria-label") ?? on.textContent.trim();
  };
  const values = (id) => [...$(id).querySelectorAll("option, button")].map((o) => o.value || o.dataset.v);
  const cases = [
    // field, stored, control, shown in Korean, in English, the choices around it
    ["intervalMinutes", 88, "f-interval", "88분마다", "every 88 min", ["60", "88", "90"]],
    ["intervalMinutes", 1, "f-interval", "1분마다", "every 1 min", ["1", "5"]],
    ["durationSeconds", 7, "f-dur", "7초", "7s", ["5", "7", "8"]],
    ["durationSeconds", 90, "f-dur", "90초", "90s", ["60", "0", "90"]],
    ["toastAnim", "fade", "f-toastfx", "저장된 값: fade", "Saved value: fade", ["none", "fade"]],
    ["toastAnim", "", "f-toastfx", "튀어나오기", "Pop-up", ["blinker", "pop", "none"]],
    ["kind", "weekly", "f-kind", "저장된 값: weekly", "Saved value: weekly", ["daily", "weekly"]],
  ];
  for (const [key, value, control, ko, en, around] of cases) {
    for (const [lang, label] of [
      ["ko", ko],
      ["en", en],
    ]) {
      setLang(lang);
      repo.settings.reminders[0] = { ...structuredClone(STORED.reminders[0]), [key]: value };
      const before = structuredClone(repo.settings.reminders[0]);
      openEditor(0);
      assert.equal(shown(control), label, `${key} ${value} ${lang}`);
      const all = values(control);
      const at = all.indexOf(around[0]);
      assert.deepEqual(all.slice(at, at + around.length), around, `${key} ${value}`);
      $("f-save").click();
      assert.deepEqual(lastSaved().reminders[0], before, `${key} ${value} ${lang}`);
    }
  }
});

test("an interval-like kind shows the interval panel; a chosen option is what Save stores", () => {
  repo.settings.reminders[0].kind = "weekly";
  openEditor(0);
  assert.ok(!$("panel-interval").classList.contains("hidden"));
  assert.ok($("panel-daily").classList.contains("hidden"));
  $("f-kind").querySelector('[data-v="daily"]').click();
  assert.ok($("panel-interval").classList.contains("hidden"));
  $("f-kind").querySelector('[data-v="weekly"]').click();
  assert.ok(!$("panel-interval").classList.contains("hidden"));

  openEditor(1);
  assert.equal($("f-interval").value, "25");
  $("f-interval").value = "90";
  $("f-dur").value = "0";
  $("f-sound").checked = false;
  type("f-msg", "  물! ");
  $("f-save").click();
  assert.deepEqual(pick(lastSaved().reminders[1], ["intervalMinutes", "durationSeconds", "soundOn", "message"]), {
    intervalMinutes: 90,
    durationSeconds: 0,
    soundOn: false,
    message: "  물! ",
  });
});

test("option labels follow the language", () => {
  setLang("en");
  openEditor(0);
  const labels = (id) => [...$(id).options].map((o) => o.textContent);
  assert.deepEqual(labels("f-dur"), ["3s", "5s", "8s", "10s", "15s", "20s", "30s", "60s", "Not set"]);
  assert.equal(labels("f-interval")[0], "every 5 min");
  assert.equal(labels("f-interval").length, 11);
  assert.deepEqual(
    [...$("f-toastfx").querySelectorAll("button")].map((b) => b.textContent),
    ["Pop-up", "Pop", "None"],
  );
  assert.equal(document.querySelector(".dlg-title").firstChild.textContent, "Edit reminder");
});

test("the animation shows blinker when unset, stays absent untouched, and is stored once chosen", () => {
  openEditor(0);
  const on = () => [...$("f-toastfx").querySelectorAll("button.on")].map((b) => b.dataset.v);
  assert.deepEqual(on(), ["blinker"]);
  $("f-save").click();
  assert.ok(!("toastAnim" in lastSaved().reminders[0]));

  openEditor(0);
  $("f-toastfx").querySelector('[data-v="pop"]').click();
  assert.deepEqual(on(), ["pop"]);
  $("f-save").click();
  assert.equal(lastSaved().reminders[0].toastAnim, "pop");
});

test("the position editor gets the live message and the work area; its answer is merged once", async () => {
  Object.defineProperties(dom.window.screen, {
    availTop: { value: 25, configurable: true },
    availWidth: { value: 1440, configurable: true },
    availHeight: { value: 875, configurable: true },
  });
  openEditor(0);
  type("f-msg", "지금 보이는 글");
  $("f-layout").click();
  const [call] = fake.calls("open_pos_editor");
  assert.equal(call.args.reminder.message, "지금 보이는 글");
  assert.equal(call.args.reminder.id, "r1");
  assert.deepEqual(call.args.area, { x: 0, y: 25, w: 1440, h: 875 });
  await flush();

  const done = {
    posX: 0.88,
    posY: 0.12,
    toastW: null,
    toastH: null,
    toastLock: false,
    msgX: 0.3,
    msgY: 1,
    textW: 120,
    textH: null,
    msgScale: 1.2,
    msgBg: "black",
    dim: true,
    message: "새 글",
  };
  fake.deliver("posedit-done", done);
  assert.equal($("f-msg").value, "새 글");
  fake.deliver("posedit-done", { posX: 0.1, message: "두 번째" });
  assert.equal($("f-msg").value, "새 글");

  $("f-save").click();
  const r = lastSaved().reminders[0];
  assert.deepEqual(pick(r, Object.keys(done)), done);
  assert.equal(r.msgBgColor, "#123456");
  assert.ok(!("msgAlign" in r));
});

test("a position editor finishing after the dialog closed changes nothing stored", async () => {
  openEditor(0);
  $("f-layout").click();
  await flush();
  $("f-save").click();
  const before = structuredClone(repo.settings);
  fake.deliver("posedit-done", { posX: 0.1, message: "늦은 답" });
  assert.deepEqual(repo.settings, before);

  openEditor(1);
  $("f-layout").click();
  await flush();
  $("f-cancel").click();
  fake.deliver("posedit-done", { posY: 0.9 });
  assert.deepEqual(repo.settings, before);
});

test("delete asks with the stored name; no, or no box at all, keeps everything", (t) => {
  const asked = [];
  let answer = () => false;
  const nativeConfirm = dom.window.confirm;
  dom.window.confirm = (text) => {
    asked.push(text);
    return answer();
  };
  t.after(() => {
    dom.window.confirm = nativeConfirm;
  });
  openEditor(0);
  type("f-name", "바뀐 이름");
  for (const no of [
    () => false,
    () => undefined,
    () => {
      throw new Error("no dialog");
    },
  ]) {
    answer = no;
    $("f-del").click();
  }
  assert.deepEqual(asked, Array(3).fill("‘물 마시기’ 알림을 삭제할까요?"));
  assert.deepEqual(saves(), []);
  assert.deepEqual(repo.settings.reminders, STORED.reminders);
  assert.ok($("f-save"), "the dialog stays open");

  answer = () => true;
  $("f-del").click();
  assert.deepEqual(lastSaved().reminders, [STORED.reminders[1]]);
  assert.deepEqual(repo.settings.reminders, [STORED.reminders[1]]);
  assert.equal(modal().innerHTML, "");
  assert.doesNotMatch(document.getElementById("app").textContent, /물 마시기/);
});

test("save replaces the edited entry and persists the whole settings record", () => {
  openEditor(1);
  type("f-name", "약 먹기");
  $("f-save").click();
  assert.equal(saves().length, 1);
  const expected = structuredClone(STORED);
  expected.reminders[1] = { ...expected.reminders[1], name: "약 먹기" };
  assert.deepEqual(lastSaved(), expected);
  assert.deepEqual(repo.settings, expected);
  assert.match(document.getElementById("app").textContent, /약 먹기/);
});

test("preview sends the unsaved record and keeps the dialog open", () => {
  openEditor(0);
  type("f-name", "미리 보기용");
  $("f-kind").querySelector('[data-v="daily"]').click();
  $("f-preview").click();
  const [call] = fake.calls("preview_reminder");
  assert.equal(call.args.reminder.name, "미리 보기용");
  assert.equal(call.args.reminder.kind, "daily");
  assert.equal(call.args.reminder.id, "r1");
  assert.deepEqual(saves(), []);
  assert.equal(repo.settings.reminders[0].name, "물 마시기");
  assert.ok($("f-save"));
});

test("pickers: a path sets the file and its name, a cancelled choice nothing, reset clears", async () => {
  openEditor(1);
  assert.equal($("f-imgname").textContent, "pill.png");
  $("f-pick-img").click();
  await flush();
  assert.equal($("f-imgname").textContent, "pill.png");
  picks = { image: "/home/u/사진/cat one.gif", sound: "/home/u/ding.wav" };
  $("f-pick-img").click();
  $("f-pick-snd").click();
  await flush();
  assert.deepEqual(
    fake.calls("pick_file").map((c) => c.args),
    [{ kind: "image" }, { kind: "image" }, { kind: "sound" }],
  );
  assert.equal($("f-imgname").textContent, "cat one.gif");
  assert.equal($("f-sndname").textContent, "ding.wav");
  $("f-save").click();
  assert.deepEqual(
    [lastSaved().reminders[1].imagePath, lastSaved().reminders[1].soundPath],
    ["/home/u/사진/cat one.gif", "/home/u/ding.wav"],
  );

  openEditor(1);
  $("f-clear-img").click();
  $("f-clear-snd").click();
  assert.equal($("f-imgname").textContent, "");
  $("f-save").click();
  assert.deepEqual([lastSaved().reminders[1].imagePath, lastSaved().reminders[1].soundPath], ["", ""]);
});

test("listen plays the chosen file, or the tone without one, even with the sound switched off", async () => {
  const fetched = [];
  let tones = 0;
  const saved = { fetch: globalThis.fetch, AudioContext: globalThis.AudioContext };
  globalThis.fetch = async (url) => {
    fetched.push(url);
    return { status: 200, blob: async () => new Blob(["RIFF"]) };
  };
  globalThis.Audio = class {
    constructor(src) {
      this.src = src;
    }
    addEventListener() {}
    play() {
      return Promise.resolve();
    }
  };
  globalThis.AudioContext = class {
    constructor() {
      tones++;
      throw new Error("no audio device");
    }
  };
  try {
    openEditor(1);
    assert.equal($("f-sound").checked, false);
    $("f-preview-snd").click();
    await flush();
    assert.deepEqual([fetched.length, tones], [0, 1]);

    picks = { sound: "/snd/ding.wav" };
    $("f-pick-snd").click();
    await flush();
    $("f-preview-snd").click();
    await flush();
    assert.deepEqual([fetched, tones], [[fileUrl("/snd/ding.wav")], 1]);
  } finally {
    Object.assign(globalThis, saved);
    delete globalThis.Audio;
  }
});

test("cancel, × and a click on the backdrop itself discard every change", async () => {
  picks = { image: "/pics/new.png" };
  const dismissals = [
    () => $("f-cancel").click(),
    () => $("f-x").click(),
    () => {
      const backdrop = document.querySelector(".backdrop");
      press(backdrop);
      backdrop.click();
    },
  ];
  for (const dismiss of dismissals) {
    openEditor(0);
    type("f-name", "버릴 이름");
    $("f-pick-img").click();
    $("f-layout").click();
    await flush();
    fake.deliver("posedit-done", { posX: 0.9 });
    dismiss();
    assert.equal(modal().innerHTML, "");
  }
  assert.deepEqual(saves(), []);
  assert.deepEqual(repo.settings.reminders, STORED.reminders);
});

test("clicks inside the dialog, or a drag that ends on the backdrop, keep it open", () => {
  openEditor(0);
  const backdrop = document.querySelector(".backdrop");
  press($("f-name"));
  backdrop.click();
  press(document.querySelector(".dialog"));
  document.querySelector(".dialog").click();
  assert.ok($("f-save"));
});

test("emoji palette: opens on click, picks, closes on a press outside from the next turn on", () => {
  mock.timers.enable({ apis: ["setTimeout"] });
  try {
    openEditor(0);
    const pop = () => document.querySelector(".namerow .emoji-pop");
    $("f-emoji").click();
    assert.equal(pop().querySelectorAll(".ebtn").length, 36);
    pop().querySelectorAll(".ebtn")[5].click();
    assert.equal(pop(), null);
    assert.equal($("f-emoji").value, "🧘");

    $("f-emoji").click();
    press($("f-name"));
    assert.ok(pop(), "the opening turn does not close it");
    mock.timers.tick(0);
    press(pop().querySelector(".ebtn"));
    press($("f-emoji"));
    assert.ok(pop());
    press($("f-name"));
    assert.equal(pop(), null);

    const errors = [];
    dom.window.addEventListener("error", (e) => errors.push(e.error));
    $("f-emoji").click();
    $("f-emoji").click();
    assert.equal(pop(), null, "a second click closes it");
    mock.timers.tick(0);
    press($("f-name"));
    assert.deepEqual(errors, []);

    type("f-emoji", "🍵");
    $("f-save").click();
    assert.equal(lastSaved().reminders[0].emoji, "🍵");
  } finally {
    mock.timers.reset();
  }
});

test("user texts are escaped into the markup", () => {
  repo.settings.reminders[0] = {
    ...STORED.reminders[0],
    name: '<b id="x">"이름"</b>',
    emoji: "<i>",
    message: "</textarea><b id=y>",
    imagePath: "/p/<img id=z>.png",
  };
  openEditor(0);
  assert.equal($("f-name").value, '<b id="x">"이름"</b>');
  assert.equal($("f-emoji").value, "<i>");
  assert.equal($("f-msg").value, "</textarea><b id=y>");
  assert.equal($("f-imgname").textContent, "<img id=z>.png");
  assert.equal(modal().querySelector("b, i, img"), null);
});

const key = (el, k) => {
  const e = new dom.window.KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true });
  el.dispatchEvent(e);
  return e;
};

test("a valid time left in the box is added on save; anything else is not", async () => {
  const cases = [
    // reminder, typed, times saved
    [1, "14:30", ["09:00", "14:30", "21:00"]],
    [1, "730", ["07:30", "09:00", "21:00"]],
    [1, "21:00", ["09:00", "21:00"]],
    [1, "25:00", ["09:00", "21:00"]],
    [1, "", ["09:00", "21:00"]],
    [-1, "", ["09:00"]],
  ];
  for (const [index, typed, want] of cases) {
    await repo.loadSettings();
    openEditor(index);
    $("f-kind").querySelector('[data-v="daily"]').click();
    type("f-newtime", typed);
    $("f-save").click();
    assert.deepEqual(lastSaved().reminders.at(index < 0 ? -1 : index).times, want, typed);
  }

  openEditor(1);
  for (const chip of [...document.querySelectorAll("#f-times .chip button")].reverse()) chip.click();
  type("f-newtime", "6:05");
  $("f-save").click();
  assert.deepEqual(lastSaved().reminders[1].times, ["06:05"], "not lost when it is the only time");
});

test("the no-times warning shows exactly while the reminder would be saved without a time", () => {
  openEditor(1);
  const warned = () => !$("f-notimes").hidden;
  const steps = [
    // what happens, warned after
    [() => {}, false],
    [() => document.querySelector("#f-times .chip button").click(), false],
    [() => document.querySelector("#f-times .chip button").click(), true],
    [() => type("f-newtime", "12"), true],
    [() => type("f-newtime", "930"), false],
    [() => type("f-newtime", "99:99"), true],
    [() => type("f-newtime", "1230"), false],
    [() => $("f-addtime").click(), false],
  ];
  for (const [step, want] of steps) {
    step();
    assert.equal(warned(), want, step.toString());
  }
  assert.equal($("f-notimes").textContent, "시간을 추가해야 알림이 울립니다");
});

test("Enter in the time box adds the time and leaves the focus in the box", () => {
  openEditor(0);
  $("f-newtime").focus();
  type("f-newtime", "1315");
  assert.ok(key($("f-newtime"), "Enter").defaultPrevented);
  assert.deepEqual(
    [...document.querySelectorAll("#f-times .chip")].map((c) => c.firstChild.textContent),
    ["09:00", "13:15"],
  );
  assert.equal(document.activeElement, $("f-newtime"));
  assert.equal($("f-newtime").value, "");
  assert.equal(document.querySelectorAll("#f-times .chip button")[1].getAttribute("aria-label"), "13:15 지우기");
});

test("Escape closes the emoji palette alone, then the editor as Cancel", () => {
  openEditor(0);
  type("f-name", "버릴 이름");
  assert.ok(key($("f-emoji"), "Enter").defaultPrevented, "Enter opens the palette");
  const pop = document.querySelector(".emoji-pop");
  assert.equal($("f-emoji").nextElementSibling, pop, "the palette follows the box in the Tab order");
  assert.equal($("f-emoji").getAttribute("aria-expanded"), "true");
  pop.querySelector(".ebtn").focus();
  key(document.activeElement, "Escape");
  assert.equal(document.querySelector(".emoji-pop"), null);
  assert.equal(document.activeElement, $("f-emoji"));
  assert.equal($("f-emoji").getAttribute("aria-expanded"), "false");
  assert.ok($("f-save"), "the editor stays");

  key($("f-emoji"), "Escape");
  assert.equal(modal().innerHTML, "");
  assert.deepEqual(saves(), []);
});

test("the sound switch tells its state as it changes; icon buttons are named", () => {
  openEditor(0);
  const sound = $("f-sound");
  assert.deepEqual(
    [sound.getAttribute("role"), sound.getAttribute("aria-checked"), sound.getAttribute("aria-label")],
    ["switch", "true", "소리"],
  );
  sound.click();
  assert.equal(sound.getAttribute("aria-checked"), "false");
  sound.click();
  assert.equal(sound.getAttribute("aria-checked"), "true");
  const names = {
    "f-x": "취소",
    "f-pick-snd": "소리 파일",
    "f-preview-snd": "미리보기",
    "f-clear-snd": "기본음",
    "f-clear-img": "기본",
  };
  for (const [id, name] of Object.entries(names)) assert.equal($(id).getAttribute("aria-label"), name, id);
  $("f-kind").querySelector('[data-v="daily"]').click();
  assert.deepEqual(
    [...$("f-kind").querySelectorAll("button")].map((b) => b.getAttribute("aria-pressed")),
    ["false", "true"],
  );
});
