// Driving a toast through the running application, shared by the idle-cost
// wrapper and the latency run: the tray menu's Test item, the toast page's
// reveal and the window's dismissal.

import { waitFor } from "../tools/desktop-session/session.js";

/** The tray menu's Test item for the first reminder, as a host sees it over dbusmenu (either language). */
export async function testItem(session) {
  const items = await session.trayMenu();
  const item = items.find((i) => i.label === "테스트 알림" || i.label === "Test notification")?.children[0];
  if (!item) throw new Error(`no Test item in the tray menu: ${JSON.stringify(items)}`);
  const { service } = await session.trayItem();
  return { ...item, service };
}

/** Clicks `item` with one gdbus call (the item's bus name is looked up beforehand). */
export function click(session, item) {
  return session.gdbus(
    "call", "--session", "--dest", item.service, "--object-path", item.menu,
    "--method", "com.canonical.dbusmenu.Event", "--", String(item.id), "clicked", "<int32 0>", "0",
  );
}

// Page script (run through the test hook's Eval in the "notify" page) that
// arms the page for the next toast: it stores in the page a promise of the
// time a new toast element in #app gets the computed visibility "visible"
// (revealed) and of the time two animation frames later (painted: WebKitGTK
// runs them only while the view is mapped, and the second starts after the
// frame that drew the reveal was handed on). Times are Date.now() in the web
// process, the same clock as the caller's.
const ARM = `
  if (new URLSearchParams(location.search).get("view") !== "notify") return false;
  const app = document.getElementById("app");
  const old = app.firstElementChild;
  const shown = () => app.firstElementChild !== old && getComputedStyle(app).visibility === "visible";
  window.__benchReveal = (async () => {
    await new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (shown()) { observer.disconnect(); resolve(); }
      });
      observer.observe(app, { childList: true, attributes: true, attributeFilter: ["style"] });
    });
    const revealed = Date.now();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { revealed, painted: Date.now() };
  })();
  return true;
`;

/** Arms the notify page for the next toast; `nextReveal` then waits for it. */
export async function armReveal(session) {
  if ((await session.eval("notify", ARM)) !== true) throw new Error("the notify page is not loaded");
}

/** @returns {Promise<{revealed: number, painted: number}>} */
export function nextReveal(session) {
  return session.eval("notify", "return await window.__benchReveal;");
}

/**
 * When (Date.now() clock) the notify page started loading and when it had its
 * first contentful paint. The toast view keeps #app hidden until the toast is
 * laid out, so on a page's first toast that paint is the one that showed it.
 * @returns {Promise<{page: number, fcp: number}>}
 */
export async function firstContentfulPaint(session) {
  const t = await session.eval("notify", `
    const fcp = performance.getEntriesByName("first-contentful-paint")[0];
    return fcp ? { page: performance.timeOrigin, fcp: performance.timeOrigin + fcp.startTime } : null;
  `);
  if (t === null) throw new Error("the notify page reports no first contentful paint");
  return t;
}

/** Waits until the notify window is visible (`shown`) or hidden again. */
export function toastWindow(session, shown) {
  return waitFor(async () => {
    const notify = await session.window("notify");
    return notify !== undefined && notify.visible === shown;
  }, shown ? "the toast window to show" : "the toast to be dismissed", 60_000);
}
