// The fake desktop a toast or the position editor is rendered on: a 1440 x 900 screen with a
// 25 px menu bar and two other applications' windows, and an iframe that plays the page's
// window. The page moves, resizes, shows and hides it through window.__desktop.

export const SCREEN = Object.freeze({ width: 1440, height: 900 });
export const WORK_AREA = Object.freeze({ availLeft: 0, availTop: 25, availWidth: 1440, availHeight: 875 });

/**
 * The desktop page.
 * @param {string} view the page's view query parameter
 * @param {{ x: number, y: number, width: number, height: number }} start the window's first place
 * @returns {string} HTML
 */
export function desktopPage(view, start) {
  return `<!DOCTYPE html>
<html><head><meta charset="UTF-8"><style>
html, body { margin: 0; width: ${SCREEN.width}px; height: ${SCREEN.height}px; overflow: hidden; }
body { background: linear-gradient(135deg, #3f5f82, #7f9fbf 55%, #d3dde8); font: 14px sans-serif; }
.menubar { position: absolute; inset: 0 0 auto 0; height: ${WORK_AREA.availTop}px; line-height: ${WORK_AREA.availTop}px;
  padding-left: 12px; background: rgba(245, 245, 245, 0.9); color: #222; font-size: 13px; }
.doc { position: absolute; left: 160px; top: 140px; width: 760px; height: 520px; padding: 24px; color: #333;
  background: #fff; border-radius: 10px; box-shadow: 0 10px 40px rgba(0, 0, 0, 0.3); line-height: 1.6; }
.doc:nth-of-type(3) { left: 980px; top: 380px; width: 380px; height: 420px; background: #1f2329; color: #ccd; }
iframe { position: absolute; border: 0; background: transparent; }
</style></head><body>
<div class="menubar">Desktop — work area starts below this bar</div>
<div class="doc">${"Another application's window, so that transparency and shadows can be judged. ".repeat(14)}</div>
<div class="doc">${"A dark window behind the toast. ".repeat(16)}</div>
<iframe id="win"></iframe>
<script>
const f = document.getElementById("win");
window.__desktop = {
  workArea: ${JSON.stringify(WORK_AREA)},
  setPosition(x, y) { f.style.left = x + "px"; f.style.top = y + "px"; },
  setSize(w, h) { f.style.width = w + "px"; f.style.height = h + "px"; },
  show() { f.style.display = ""; },
  hide() { f.style.display = "none"; },
};
window.__desktop.setPosition(${start.x}, ${start.y});
window.__desktop.setSize(${start.width}, ${start.height});
f.src = "/index.html?view=${view}";
</script></body></html>`;
}
