// The settings window used by hand, in the real application: adding a
// reminder by clicking and typing, switching one off, moving a toast in the
// layout editor, switching the language and the theme. Every result is read
// where it lands: settings.json, the page, or the toast the editor previews.
// Screenshots of each view, in Korean, in English and in the black theme, are
// left along the way (scripts/screenshots.sh).

import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  chooseFromSelect,
  clickAt,
  clickElement,
  drag,
  elementBox,
  evalPage,
  layoutEditorToast,
  screenshotPath,
  settledScreenshot,
  typeInto,
  xdotool,
} from "./desktop.js";
import { SCREEN, startSession, waitFor } from "../../tools/desktop-session/session.js";
import { SHADOW_ROOM } from "../../web/theme/constants.js";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe("the settings window by hand", () => {
  let session;

  const page = (body) => evalPage(session, "settings", body);
  const present = (label, selector) =>
    evalPage(session, label, `return document.querySelector(${JSON.stringify(selector)}) !== null;`);
  // Each row's text without its next-time line, which follows the clock.
  const rowTexts = () =>
    page(`return [...document.querySelectorAll("#app .group .row")].map((r) => {
            let text = r.innerText;
            for (const next of r.querySelectorAll(".rnext")) text = text.replace(next.innerText, "");
            return text.replace(/\\s+/g, " ").trim();
          });`);

  // The pointer is put aside first: a tooltip or hover would show in the picture.
  const shootSettings = async (name) => {
    await xdotool(session, "mousemove", "--sync", "4", String(SCREEN.height - 4));
    return settledScreenshot(session, screenshotPath(name), await session.window("settings"), "settings");
  };
  const shootLayoutEditor = (name) =>
    settledScreenshot(session, screenshotPath(name), { x: 0, y: 0, ...SCREEN }, "posedit");

  async function openEditor(index) {
    await clickElement(session, "settings", ".rmain", index);
    await waitFor(() => present("settings", "#f-layout"), "the reminder editor");
  }

  // Opens the layout editor from the open reminder editor; resolves once its toast is drawn.
  async function openLayoutEditor() {
    await clickElement(session, "settings", "#f-layout");
    await waitFor(async () => (await session.window("posedit"))?.visible, "the layout editor");
    await layoutEditorToast(session);
  }

  async function closeLayoutEditor() {
    await clickElement(session, "posedit", "#pe-x");
    await waitFor(async () => (await session.window("posedit")) === undefined, "the layout editor to close");
  }

  async function openAppSettings() {
    await clickElement(session, "settings", "#open-settings");
    await waitFor(() => present("settings", "#s-lang"), "the app settings dialog");
  }

  // The editor, the layout editor and the app settings dialog, each on screen.
  async function shootViews(suffix) {
    await shootSettings(`settings-${suffix}.png`);
    await openEditor(0);
    await shootSettings(`editor-${suffix}.png`);
    await openLayoutEditor();
    await shootLayoutEditor(`posedit-${suffix}.png`);
    await closeLayoutEditor();
    await clickElement(session, "settings", "#f-cancel");
    await openAppSettings();
    await shootSettings(`app-settings-${suffix}.png`);
    await clickElement(session, "settings", "#s-x");
  }

  before(async () => {
    session = await startSession();
    await session.launchAndWait();
    await session.openSettingsBySecondLaunch();
    await waitFor(() => present("settings", "#add"), "the reminder list");
  });

  after(async () => {
    await session?.close();
  });

  test("a reminder added by clicking and typing is saved to settings.json", async () => {
    await shootSettings("settings-ko.png");
    await clickElement(session, "settings", "#add");
    await waitFor(() => present("settings", "#f-name"), "the editor of a new reminder");
    // Every time field on show has room for its whole "HH:MM".
    const timeFields = await page(
      `return [...document.querySelectorAll("input.timein")].filter((i) => i.offsetParent !== null)
         .map((i) => ({ value: i.value, clipped: i.scrollWidth > i.clientWidth }));`,
    );
    assert.ok(timeFields.length > 0, "no time field on show");
    assert.deepEqual(timeFields.filter((f) => f.clipped), []);

    // Each step waits to see its effect, as a person does before the next one.
    const until = (body, what) => waitFor(() => page(`return ${body};`), what);
    await clickElement(session, "settings", "#f-emoji");
    await until(`document.querySelector(".emoji-pop .ebtn") !== null`, "the emoji palette");
    const emoji = await page(`return document.querySelectorAll(".emoji-pop .ebtn")[5].textContent;`);
    await clickElement(session, "settings", ".emoji-pop .ebtn", 5);
    await until(
      `document.querySelector(".emoji-pop") === null && document.getElementById("f-emoji").value === ${JSON.stringify(emoji)}`,
      "the emoji chosen",
    );
    await typeInto(session, "settings", "#f-name", "Tea time", { replace: true });
    await clickElement(session, "settings", '#f-kind button[data-v="daily"]');
    await until(`!document.getElementById("panel-daily").classList.contains("hidden")`, "the daily panel");
    await typeInto(session, "settings", "#f-newtime", "1530", { replace: true });
    await clickElement(session, "settings", "#f-addtime");
    await until(`document.querySelectorAll(".chip").length === 2`, "the second time");
    await clickElement(session, "settings", ".day"); // Sunday off
    await until(`!document.querySelector(".day input").checked`, "Sunday off");
    await typeInto(session, "settings", "#f-msg", "Time for tea");
    // Done typing: a click on the dialog's title takes the caret out of the text.
    await clickElement(session, "settings", ".dlg-title");
    await until(`!["INPUT", "TEXTAREA"].includes(document.activeElement.tagName)`, "the caret gone");
    await shootSettings("editor-ko.png");
    await clickElement(session, "settings", "#f-save");

    await waitFor(() => session.readSettings().reminders.length === 4, "the new reminder in settings.json");
    const added = session.readSettings().reminders[3];
    assert.match(added.id, UUID);
    assert.deepEqual(
      [added.name, added.emoji, added.enabled, added.kind, added.times, added.weekdays, added.message, added.style],
      ["Tea time", emoji, true, "daily", ["09:00", "15:30"], [1, 2, 3, 4, 5, 6], "Time for tea", "image"],
    );
    assert.equal(await page(`return document.getElementById("modal").children.length;`), 0);
    assert.equal((await rowTexts())[3], `${emoji} Tea time 09:00, 15:30 · 월·화·수·목·금·토 · 이미지 ›`);
  });

  test("a reminder's switch turns it off in settings.json without opening the editor", async () => {
    await clickElement(session, "settings", ".rrow .toggle", 1);
    await waitFor(() => session.readSettings().reminders[1].enabled === false, "the reminder switched off in settings.json");
    assert.deepEqual(
      session.readSettings().reminders.map((r) => r.enabled),
      [true, false, true, true],
    );
    assert.deepEqual(
      await page(`return [...document.querySelectorAll(".rrow")].map((r) => r.classList.contains("off"));`),
      [false, true, false, false],
    );
    assert.equal(await page(`return document.getElementById("modal").children.length;`), 0);
  });

  test("a toast dragged in the layout editor takes its new place in the reminder's working copy", async () => {
    await openEditor(0);
    await page(`window.__layout = null;
                await window.__BLINKER__.once("posedit-done", (e) => { window.__layout = e.payload; });
                return true;`);
    await openLayoutEditor();
    const over = await session.window("posedit");
    assert.deepEqual([over.x, over.y, over.width, over.height], [0, 0, SCREEN.width, SCREEN.height]);
    await shootLayoutEditor("posedit-ko.png");

    // Picked up above its message, dropped with its centre on `drop`.
    const drop = { x: 960, y: 600 };
    const toast = await elementBox(session, "posedit", "#pe-toast");
    await drag(session, { x: toast.cx, y: Math.round(toast.y + toast.height * 0.2) }, drop);
    // The page may still be taking the last moves in when the drag ends.
    let moved;
    await waitFor(async () => {
      moved = await elementBox(session, "posedit", "#pe-toast");
      return moved.cx === drop.x && moved.cy === drop.y;
    }, "the toast at the drop point").catch((error) => {
      throw new Error(`${error.message}; its centre at ${moved?.cx},${moved?.cy}`);
    });
    await closeLayoutEditor();

    const expected = { posX: drop.x / SCREEN.width, posY: drop.y / SCREEN.height };
    const layout = await waitFor(() => page(`return window.__layout;`).then((l) => l ?? undefined), "posedit-done");
    assert.deepEqual({ posX: layout.posX, posY: layout.posY }, expected);
    // The working copy: what the editor's preview sends to the toast.
    await clickElement(session, "settings", "#f-preview");
    const previewed = await waitFor(
      async () =>
        (await session.window("notify"))?.visible &&
        ((await evalPage(session, "notify", `return window.__PAYLOAD__ ?? null;`)) ?? undefined),
      "the preview toast",
    );
    assert.deepEqual(
      { posX: previewed.posX, posY: previewed.posY, name: previewed.name },
      { ...expected, name: "물 마시기" },
    );
    // The preview goes with a click, once its window has the picture's automatic
    // size (200 px) and the room for its shadow; the editor then saves the working copy.
    const shown = await waitFor(async () => {
      const win = await session.xWindow("BLINKER");
      return win?.width === SHADOW_ROOM.left + 200 + SHADOW_ROOM.right && win;
    }, "the preview toast in place");
    await clickAt(session, shown.x + SHADOW_ROOM.left + 100, shown.y + SHADOW_ROOM.top + 160);
    await waitFor(async () => !(await session.window("notify")).visible, "the preview to go");
    await clickElement(session, "settings", "#f-save");
    await waitFor(() => session.readSettings().reminders[0].posX === expected.posX, "the new place in settings.json");
    assert.equal(session.readSettings().reminders[0].posY, expected.posY);
  });

  test("switching the language to English re-renders the list in English", async () => {
    await openAppSettings();
    await shootSettings("app-settings-ko.png");
    await chooseFromSelect(session, "settings", "#s-lang", 1); // English, listed after Korean
    await waitFor(() => session.readSettings().language === "en", "language en in settings.json");
    await waitFor(async () => (await rowTexts()).at(-1) === "＋ Add reminder", "the list in English");
    assert.deepEqual((await rowTexts()).slice(0, 3), [
      "💧 물 마시기 every 50 min · 09:00~18:00 · Image ›",
      "🧘 스트레칭 every 90 min · 09:00~18:00 · Image ›",
      "💊 영양제·약 09:00, 21:00 · Every day · Image ›",
    ]);
    // The dialog itself is rebuilt in English.
    assert.equal(
      await page(`return document.querySelector("#modal .dlg-title").firstChild.textContent;`),
      "Settings",
    );
    await clickElement(session, "settings", "#s-x");
    await shootViews("en");
  });

  test("the black theme swatch turns the window dark and is saved", async () => {
    const card = () => page(`return getComputedStyle(document.documentElement).getPropertyValue("--card").trim();`);
    const before = await card();
    await openAppSettings();
    await clickElement(session, "settings", '#s-theme .swatch[data-theme="black"]');
    await waitFor(() => session.readSettings().theme === "black", "theme black in settings.json");
    assert.notEqual(await card(), before);
    await clickElement(session, "settings", "#s-x");
    await shootViews("en-black");
  });
});

describe("a long reminder list", () => {
  let session;
  const page = (body) => evalPage(session, "settings", body);
  const COUNT = 60;

  before(async () => {
    session = await startSession();
    const reminders = Array.from({ length: COUNT }, (_, i) => ({
      kind: "daily",
      times: [`13:${String(i).padStart(2, "0")}`],
      name: `알림 ${i + 1}`,
    }));
    session.writeSettings({ reminders });
    await session.launchAndWait();
    await session.openSettingsBySecondLaunch();
    // The next times are under the rows: the list has its full height.
    await waitFor(
      () => page(`return document.querySelectorAll(".rnext").length === ${COUNT};`),
      "the list with its next times",
    );
  });

  after(async () => {
    await session?.close();
  });

  test("switching the last reminder off keeps the list where it was scrolled", async () => {
    const bottom = await page(
      `const list = document.querySelector(".group");
       list.scrollTop = list.scrollHeight;
       return list.scrollTop;`,
    );
    assert.ok(bottom > 0, "the list scrolls");
    await clickElement(session, "settings", ".rrow .toggle", COUNT - 1);
    await waitFor(() => session.readSettings().reminders[COUNT - 1].enabled === false, "the switch saved");
    // The answer for the new schedule has come: the switched reminder has no next time.
    await waitFor(() => page(`return document.querySelectorAll(".rnext").length === ${COUNT - 1};`), "the next times");
    // Still at the bottom, which moved up by the next-time line the reminder lost.
    const place = await page(
      `const list = document.querySelector(".group");
       const box = list.getBoundingClientRect();
       const last = document.querySelectorAll(".rrow")[${COUNT - 1}].getBoundingClientRect();
       return {
         atBottom: Math.abs(list.scrollTop - (list.scrollHeight - list.clientHeight)) <= 1,
         lastInView: last.top >= box.top && last.bottom <= box.bottom + 1,
       };`,
    );
    assert.deepEqual(place, { atBottom: true, lastInView: true });
  });
});
