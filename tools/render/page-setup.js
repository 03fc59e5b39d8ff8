// Loaded as the first module of index.html in the rendered page, so it runs before the page's
// own modules, as the native side's injected script does. It installs the fake shell object
// with the sample's command answers and plays the window the page lives in: the browser
// viewport when the page is the top document, else the fake desktop's iframe
// (parent.__desktop). The fake is kept as window.__fakeShell for the render tool.
import { installFakeShell } from "/__render/fake-shell.js";
import sample from "/__render/sample.js";

const desk = window === parent ? null : parent.__desktop;
const physical = (width, height) => ({ width: width * devicePixelRatio, height: height * devicePixelRatio });

const windowHandlers = desk
  ? {
      show: () => desk.show(),
      hide: () => desk.hide(),
      setSize: (s) => desk.setSize(s.width, s.height),
      setPosition: (p) => desk.setPosition(p.x, p.y),
      innerSize: () => physical(innerWidth, innerHeight),
      scaleFactor: () => devicePixelRatio,
    }
  : {
      // Exposed by the render tool: resizes the viewport.
      setSize: (s) => window.__resizeWindow(s.width, s.height),
      innerSize: () => physical(innerWidth, innerHeight),
      scaleFactor: () => devicePixelRatio,
    };

const answers = { get_settings: sample.settings, ...sample.answers };
window.__fakeShell = installFakeShell({ windowHandlers });
// Every command answers: a copy of the sample's answer, null for one it does not name.
window.__fakeShell.commands = new Proxy({}, { get: (_, name) => () => structuredClone(answers[name] ?? null) });

Object.assign(window, sample.globals);

// On the fake desktop the screen's work area lies below its menu bar.
if (desk) {
  for (const [key, value] of Object.entries(desk.workArea)) Object.defineProperty(screen, key, { value });
}

// The app's own scheme is served by the render tool: app://localhost/... becomes /... .
const srcProp = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, "src");
Object.defineProperty(HTMLImageElement.prototype, "src", {
  configurable: true,
  get() {
    return srcProp.get.call(this);
  },
  set(value) {
    srcProp.set.call(this, String(value).replace(/^app:\/\/localhost\//, "/"));
  },
});
