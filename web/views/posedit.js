// Stand-in for the position editor until the real one lands: it closes its window at once,
// so the full-screen editor window never stays open with nothing in it.

import { shell } from "../core/ipc.js";

/** Starts the position editor view (for now: closes the editor window). */
export function initPosEdit() {
  shell.currentWindow().close().catch(() => {});
}
