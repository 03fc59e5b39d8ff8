// Keyboard behaviour shared by the modal dialogs of the settings view: Escape dismisses,
// Tab stays inside the dialog, and focus goes back to what opened it. Also the keys of
// elements that act as buttons without being <button>s.

// What Tab can reach; a control inside a hidden panel, or taken out of the order, is skipped.
const TABBABLE = ["button", "input", "select", "textarea"]
  .map((tag) => `${tag}:not([disabled]):not([tabindex="-1"])`)
  .concat('[tabindex]:not([tabindex="-1"])')
  .join(", ");

/**
 * The controls Tab reaches inside a container, in document order.
 * @param {Element} container
 * @returns {HTMLElement[]}
 */
export function tabbables(container) {
  return [...container.querySelectorAll(TABBABLE)].filter((el) => !el.closest(".hidden, [hidden]"));
}

/**
 * Wires a dialog layer's keys: Escape calls `dismiss`, Tab and Shift+Tab wrap around inside
 * the dialog (it is modal: the list behind it must not take the focus). Focuses the dialog
 * itself unless something inside it already has the focus.
 * @param {HTMLElement} layer the backdrop holding the dialog; keys bubble up to it
 * @param {() => void} dismiss what Escape does
 */
export function bindDialogKeys(layer, dismiss) {
  const dialog = layer.querySelector('[role="dialog"]');
  layer.addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      e.preventDefault();
      dismiss();
    } else if (e.key === "Tab") {
      wrapTab(e, dialog);
    }
  });
  if (!dialog.contains(document.activeElement)) dialog.focus();
}

function wrapTab(e, dialog) {
  const items = tabbables(dialog);
  if (items.length === 0) return;
  const first = items[0];
  const last = items.at(-1);
  const at = document.activeElement;
  if (e.shiftKey && (at === first || at === dialog)) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && at === last) {
    e.preventDefault();
    first.focus();
  }
}

/**
 * Remembers what has the focus now, to give it back when a dialog closes. The view may have
 * been rebuilt meanwhile, so an element that left the page is found again by its id.
 * @returns {() => void} gives the focus back
 */
export function focusReturner() {
  const opener = document.activeElement;
  const id = opener?.id;
  return () => {
    const target = opener?.isConnected ? opener : id ? document.getElementById(id) : null;
    target?.focus();
  };
}

/**
 * Makes Enter and Space on an element with role="button" do what a click does, as they do
 * on a <button>.
 * @param {HTMLElement} el
 */
export function pressWithKeys(el) {
  el.addEventListener("keydown", (e) => {
    if (e.target !== el || (e.key !== "Enter" && e.key !== " ")) return;
    e.preventDefault();
    el.click();
  });
}
