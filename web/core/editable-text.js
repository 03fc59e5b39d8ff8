// The text of an editable element as a textarea would hold it: each line break a "\n".
// Read from the DOM, not innerText, whose answer depends on layout and style.

// Editing wraps lines in these when a line is split or pasted.
const BLOCKS = new Set(["DIV", "P"]);

/**
 * The plain text of a contenteditable element. A <br> is a line break, a block child sits on
 * lines of its own, and a "\n" already in a text node (where white space is kept) stays.
 * A block's closing <br> only holds its line open, so it adds no empty line.
 * @param {Node} el
 * @returns {string}
 */
export function editableText(el) {
  let out = "";
  let breakDue = false;
  // A block starts or ends: the next content begins a line, unless one is begun already.
  const endLine = () => {
    if (out !== "" && !out.endsWith("\n")) breakDue = true;
  };
  const put = (text) => {
    if (breakDue) out += "\n";
    breakDue = false;
    out += text;
  };
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === child.TEXT_NODE) {
        // Runs of typed spaces are kept as no-break spaces; the message holds plain ones.
        if (child.data) put(child.data.replaceAll("\u00a0", " "));
      } else if (child.nodeName === "BR") {
        put("\n");
      } else if (BLOCKS.has(child.nodeName)) {
        endLine();
        walk(child);
        endLine();
      } else {
        walk(child);
      }
    }
  };
  walk(el);
  return out;
}
