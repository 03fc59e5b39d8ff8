// The pages run no script but the application's own. A theme file whose font
// name carries markup, whose font path carries `")` and `}`, and whose colours
// carry `;` and `</style>` is imported through the real settings dialog and
// file chooser, plain and sealed: no injected script runs (it would set a
// global and pause the reminders through the bridge), the stylesheet keeps
// its rules, and the font still loads from its odd path. The page's own
// policy refuses inline script, eval and foreign script even from code that
// is already running in it. A command call posted by hand with a key
// repeated or nested too deep in its arguments is refused naming the command,
// and the app goes on answering. The file route serves only GET of regular
// files.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { answerFileChooser, clickElement, evalPage } from "./desktop.js";
import { startSession, waitFor } from "../../tools/desktop-session/session.js";

const run = promisify(execFile);
const FONT = resolve(import.meta.dirname, "../../web/Jua-Regular.ttf");

// What an injected script would do: leave a mark and reach the native side.
const payload = (n) => `window.__pwned = ${n}; window.__BLINKER__.invoke('set_paused', { paused: true })`;
const RULE = "html { outline: 9px solid red }";

// Styles an injected rule would change, on elements no theme value styles.
const PROBE = `return ["html", "body", "#app", "#modal"].map((s) => {
  const c = getComputedStyle(document.querySelector(s));
  return [s, c.outlineStyle, c.outlineWidth, c.visibility];
});`;

// Marks of an injection in the page: the global, elements that should not be.
const MARKS = `return {
  pwned: window.__pwned ?? null,
  paused: await window.__BLINKER__.invoke("get_paused"),
  scripts: document.scripts.length,
  injectedImages: [...document.images].filter((i) => i.getAttribute("src") === "x").length,
};`;

describe("hostile input reaching the pages", () => {
  let session;
  let app;
  let folder;
  let fontPath;


  before(async () => {
    session = await startSession();
    app = await session.launchAndWait();
    await session.openSettingsBySecondLaunch();
    folder = join(session.home, "hostile");
    mkdirSync(folder);
    fontPath = join(folder, `evil") } ${RULE} @font-face { x: "{.ttf`);
    copyFileSync(FONT, fontPath);
  });

  after(async () => {
    await session?.close();
  });

  const hostileTheme = (n) => ({
    _blinker: "theme",
    v: 1,
    theme: "berry",
    customFonts: [{ name: `<img src=x onerror="${payload(n)}">`, path: fontPath }],
    bodyFont: fontPath,
    titleColor: `#123456; } ${RULE} </style><img src=x onerror="${payload(n + 1)}">`,
    listFontColor: `red;</style><script>${payload(n + 2)}</script>`,
    listColor: `#ffffff"); } ${RULE}`,
    homeBgColor: `red; } </style><img src=x onerror="${payload(n + 3)}"><style>`,
    homeHeight: 500 + n,
  });

  // Seals `doc` with the app's own export, through the chooser.
  async function sealed(doc, name) {
    await evalPage(
      session,
      "settings",
      `window.__sealed = undefined;
       window.__BLINKER__.invoke("export_theme", { content: ${JSON.stringify(JSON.stringify(doc))} })
         .then((r) => { window.__sealed = r; });
       return true;`,
    );
    await answerFileChooser(session, { prefix: `${folder}/${name}-` });
    const exported = () => evalPage(session, "settings", "return window.__sealed ?? null;");
    const path = join(folder, `${name}-my-theme.blinkS2`);
    assert.equal(await waitFor(() => exported().then((r) => r ?? undefined), "the export"), path);
    return path;
  }

  test("a theme file with markup, quotes and braces in its values changes only what it names", async () => {
    const probeBefore = await evalPage(session, "settings", PROBE);
    const plain = join(folder, "plain.blinkS2");
    const themes = [
      ["plain", plain, hostileTheme(10)],
      ["sealed", null, hostileTheme(20)],
    ];
    writeFileSync(plain, JSON.stringify(themes[0][2]));
    themes[1][1] = await sealed(themes[1][2], "sealed");

    await clickElement(session, "settings", "#open-settings");
    for (const [kind, file, doc] of themes) {
      await clickElement(session, "settings", "#s-import");
      await answerFileChooser(session, { path: file });
      await waitFor(() => session.readSettings().homeHeight === doc.homeHeight, `the ${kind} theme to be saved`);
      const saved = session.readSettings();
      // Taken as the values they are: text, stored unchanged.
      assert.deepEqual(
        [saved.customFonts, saved.bodyFont, saved.titleColor, saved.listFontColor],
        [doc.customFonts, doc.bodyFont, doc.titleColor, doc.listFontColor],
        kind,
      );

      const page = await evalPage(
        session,
        "settings",
        `const sheet = document.getElementById("custom-fonts").sheet;
         const face = () => [...document.fonts].find((f) => f.family.replaceAll('"', "") === "CF_0");
         await document.fonts.load("16px CF_0").catch(() => {});
         return {
           rules: [...sheet.cssRules].map(
             (r) => r.constructor.name + " " + r.style.getPropertyValue("font-family").replaceAll('"', ""),
           ),
           font: face()?.status ?? "absent",
           names: [...document.querySelectorAll("#s-font option")].map((o) => o.textContent),
         };`,
      );
      assert.deepEqual(page.rules, ["CSSFontFaceRule CF_0"], kind);
      assert.equal(page.font, "loaded", `${kind}: the font from its odd path`);
      assert.ok(page.names.includes(doc.customFonts[0].name), `${kind}: the name shown as text`);
      assert.deepEqual(await evalPage(session, "settings", PROBE), probeBefore, kind);
      assert.deepEqual(
        await evalPage(session, "settings", MARKS),
        { pwned: null, paused: false, scripts: 1, injectedImages: 0 },
        kind,
      );
    }

    // The toast page applies the same fonts and colours.
    await evalPage(
      session,
      "settings",
      `const s = await window.__BLINKER__.invoke("get_settings");
       await window.__BLINKER__.invoke("preview_reminder", { reminder: s.reminders[0] });
       return true;`,
    );
    // The window may show before its page has its shell object.
    await waitFor(
      async () =>
        (await session.window("notify"))?.visible &&
        evalPage(session, "notify", `return typeof window.__BLINKER__ === "object";`),
      "the toast's page",
    );
    assert.deepEqual(
      await evalPage(session, "notify", MARKS),
      { pwned: null, paused: false, scripts: 1, injectedImages: 0 },
    );
    assert.equal(app.running, true);
  });

  test("the page's policy refuses inline script, eval and foreign script", async () => {
    const outcome = await evalPage(
      session,
      "settings",
      `const refused = [];
       document.addEventListener("securitypolicyviolation", (e) => refused.push(e.effectiveDirective));
       const attempt = (f) => { try { f(); return "ran"; } catch (e) { return e.name; } };
       const evalOutcome = attempt(() => eval("window.__pwned = 'eval'"));
       const functionOutcome = attempt(() => new Function("window.__pwned = 'function'")());

       const box = document.createElement("div");
       box.innerHTML = '<img src="x" onerror="window.__pwned = \\'handler\\'">';
       const failed = new Promise((r) => box.firstChild.addEventListener("error", r));
       document.body.append(box);
       await failed;

       const inline = document.createElement("script");
       inline.textContent = "window.__pwned = 'inline'";
       document.body.append(inline);

       const imports = [];
       const blob = new Blob(["window.__pwned='blob'"], { type: "text/javascript" });
       for (const url of ["data:text/javascript,window.__pwned='data'", URL.createObjectURL(blob)]) {
         imports.push(await import(url).then(() => "ran", (e) => e.name));
       }
       const own = await import("/core/util.js").then(() => "loaded", (e) => e.name);
       // Reports arrive as events of their own, queued when each refusal happened.
       for (let i = 0; i < 250 && new Set(refused).size < 3; i++) await new Promise((r) => setTimeout(r, 20));
       box.remove();
       inline.remove();
       return { evalOutcome, functionOutcome, imports, own, pwned: window.__pwned ?? null,
                refused: [...new Set(refused)].sort() };`,
    );
    assert.deepEqual(outcome, {
      evalOutcome: "EvalError",
      functionOutcome: "EvalError",
      imports: ["TypeError", "TypeError"],
      own: "loaded",
      pwned: null,
      refused: ["script-src", "script-src-attr", "script-src-elem"],
    });
  });

  test("a command call that breaks the strict reader is refused naming the command", async () => {
    const outcome = await evalPage(
      session,
      "settings",
      `const deep = "[".repeat(100000) + "]".repeat(100000);
       const post = (text) => window.webkit.messageHandlers.blinker.postMessage(text).then(
         (result) => ({ result }),
         (error) => ({ error: error instanceof Error ? error.message : String(error) }),
       );
       return {
         repeated: await post('{"op":"invoke","name":"set_paused","args":{"paused":true,"paused":false}}'),
         deep: await post('{"op":"invoke","name":"set_paused","args":{"paused":' + deep + '}}'),
         paused: await window.__BLINKER__.invoke("get_paused"),
       };`,
    );
    assert.deepEqual(outcome, {
      repeated: { error: "command set_paused: unreadable arguments: paused: key repeated" },
      deep: { error: "command set_paused: unreadable arguments: paused: nested deeper than 512 levels" },
      paused: false,
    });
  });

  test("the file route serves GET of regular files only", async () => {
    const dir = join(folder, "route");
    mkdirSync(dir);
    writeFileSync(join(dir, "plain.txt"), "plain text");
    await run("mkfifo", [join(dir, "fifo")]);
    const statuses = await evalPage(
      session,
      "settings",
      `const { fileUrl } = await import("/core/ipc.js");
       const dir = ${JSON.stringify(dir)};
       const status = (path, method = "GET") =>
         fetch(fileUrl(path), { method }).then((r) => r.status, (e) => e.name);
       return {
         regular: await status(dir + "/plain.txt"),
         folder: await status(dir),
         fifo: await status(dir + "/fifo"),
         missing: await status(dir + "/missing.txt"),
         post: await status(dir + "/plain.txt", "POST"),
         put: await status(dir + "/plain.txt", "PUT"),
         delete: await status(dir + "/plain.txt", "DELETE"),
       };`,
    );
    assert.deepEqual(statuses, {
      regular: 200,
      folder: 404,
      fifo: 404,
      missing: 404,
      post: 405,
      put: 405,
      delete: 405,
    });
    // Opening the FIFO did not wait for a writer: the main loop answers.
    assert.ok(Array.isArray(await session.windows()));
  });
});
