// Stylesheets a page adds for its view, and waiting for them: a view starts once its rules
// are in, so nothing is measured or shown unstyled.

/**
 * Resolves once a stylesheet link has loaded or failed; at once when its sheet is there.
 * Call it before the link can have failed: a failure that happened earlier is not seen.
 * @param {HTMLLinkElement} link
 * @returns {Promise<void>}
 */
export function stylesheetSettled(link) {
  if (link.sheet) return Promise.resolve();
  return new Promise((resolve) => {
    link.addEventListener("load", () => resolve(), { once: true });
    link.addEventListener("error", () => resolve(), { once: true });
  });
}

/**
 * Adds stylesheet links to the end of the document's head, in order.
 * @param {string[]} hrefs addresses relative to the page
 * @returns {Promise<void>} resolves once each has loaded or failed
 */
export function addStylesheets(hrefs) {
  return Promise.all(
    hrefs.map((href) => {
      const link = document.createElement("link");
      link.rel = "stylesheet";
      link.href = href;
      const settled = stylesheetSettled(link);
      document.head.appendChild(link);
      return settled;
    }),
  ).then(() => {});
}
