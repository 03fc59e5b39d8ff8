// Stand-in for the settings view until the real one lands: it loads the settings, applies
// the appearance, shows one line of text and reveals the window, so the settings window
// opens and looks right. It has no reminder list and no dialogs.

import { shell } from "../core/ipc.js";
import { esc } from "../core/dom.js";
import { setLang, t } from "../i18n/index.js";
import { loadSettings, settings } from "../state/settings.js";
import {
  applyAlwaysOnTop,
  applyFonts,
  applyHomeBg,
  applyListColor,
  applyListFontColor,
  applyTheme,
  applyTitleColor,
  applyUiScale,
} from "../theme/apply.js";

/**
 * Starts the settings view. Stays hidden when the settings cannot be loaded.
 * @returns {Promise<void>}
 */
export async function initSettings() {
  document.body.classList.add("settings-body");
  try {
    await loadSettings();
  } catch {
    return;
  }
  setLang(settings.language);
  applyTheme(settings.theme);
  applyHomeBg();
  applyTitleColor();
  applyListColor();
  applyListFontColor();
  applyUiScale();
  applyAlwaysOnTop();
  document.getElementById("app").innerHTML =
    `<div class="page"><div class="hdr"><div class="title">${esc(t("appName"))}</div></div>` +
    `<p class="row empty">${esc(t("settings"))}</p></div>`;
  await applyFonts();
  shell.currentWindow().show().catch(() => {});
}
