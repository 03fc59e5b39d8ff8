// Loaded as a classic script at the top of index.html inside the render harness, so it runs
// before the page's modules, as the native side's injected script does. The page lives in
// an iframe of a fake desktop (parent.__desktop); the iframe plays the toast window.
(() => {
  const desk = parent.__desktop;

  // The app's own scheme is served here over http: map app://localhost/... to /... .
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

  // The fake desktop's work area: the whole screen below a menu bar.
  for (const [key, value] of Object.entries(desk.workArea)) {
    Object.defineProperty(screen, key, { value });
  }

  class LogicalSize {
    constructor(width, height) {
      this.width = width;
      this.height = height;
    }
  }
  class LogicalPosition {
    constructor(x, y) {
      this.x = x;
      this.y = y;
    }
  }

  const subscribe = (event, handler) => {
    desk.listeners.push({ event, handler });
    return Promise.resolve(() => {});
  };
  const done = (fn) => (...args) => Promise.resolve(fn(...args));
  const win = {
    label: "notify",
    show: done(() => desk.show()),
    hide: done(() => desk.hide()),
    close: done(() => desk.hide()),
    minimize: done(() => {}),
    startDragging: done(() => {}),
    setSize: done((s) => desk.setSize(s.width, s.height)),
    setPosition: done((p) => desk.setPosition(p.x, p.y)),
    setAlwaysOnTop: done(() => {}),
    innerSize: done(() => desk.innerSize()),
    scaleFactor: done(() => devicePixelRatio),
    onResized: (handler) => subscribe("resized", handler),
    listen: subscribe,
  };

  window.__BLINKER__ = {
    invoke(name) {
      if (name === "get_settings") return Promise.resolve(JSON.parse(JSON.stringify(desk.sample.settings)));
      return Promise.reject(`unknown command ${name}`);
    },
    currentWindow: () => win,
    listen: subscribe,
    once: subscribe,
    emit: done(() => {}),
    LogicalSize,
    LogicalPosition,
  };
  window.__PAYLOAD__ = desk.sample.payload;
})();
