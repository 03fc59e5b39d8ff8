// Reads GVariant text as gdbus prints it (with type annotations) into plain
// values: tuples and arrays become arrays, dictionaries objects, variants
// their contents; numbers, booleans and strings as themselves.

// Annotations that precede a value, e.g. `uint32 5` or `objectpath '/x'`.
const TYPE_WORDS = new Set([
  "byte", "int16", "uint16", "int32", "uint32", "int64", "uint64", "handle", "double",
  "objectpath", "signature",
]);
const ESCAPES = { n: "\n", t: "\t", r: "\r", a: "\x07", b: "\b", f: "\f", v: "\v" };

/**
 * Reads the quoted string that starts at `start`.
 * @returns {{ value: string, end: number }} end: just past the closing quote
 */
function readString(text, start) {
  const quote = text[start];
  let value = "";
  for (let i = start + 1; i < text.length; i++) {
    const c = text[i];
    if (c === quote) return { value, end: i + 1 };
    if (c !== "\\") {
      value += c;
      continue;
    }
    const e = text[++i];
    if (e in ESCAPES) value += ESCAPES[e];
    else if (e === "u" || e === "U") {
      const len = e === "u" ? 4 : 8;
      value += String.fromCodePoint(parseInt(text.slice(i + 1, i + 1 + len), 16));
      i += len;
    } else value += e;
  }
  throw new Error(`unterminated string in ${text}`);
}

/**
 * Reads the first string out of gdbus's GVariant text, e.g. `('text',)`.
 * @param {string} text
 * @returns {string}
 */
export function parseGVariantString(text) {
  const start = text.search(/['"]/);
  if (start < 0) throw new Error(`no string in ${text}`);
  return readString(text, start).value;
}

class Reader {
  constructor(text) {
    this.text = text;
    this.pos = 0;
  }

  fail(what) {
    throw new Error(`${what} at ${this.pos} in ${this.text}`);
  }

  skipSpace() {
    while (/\s/.test(this.text[this.pos] ?? "")) this.pos++;
  }

  eat(token) {
    this.skipSpace();
    if (!this.text.startsWith(token, this.pos)) return false;
    this.pos += token.length;
    return true;
  }

  value() {
    this.skipSpace();
    const rest = this.text.slice(this.pos);
    const word = /^[a-z]\w*/.exec(rest)?.[0];
    if (rest.startsWith("@") || TYPE_WORDS.has(word)) {
      this.pos += /^\S+/.exec(rest)[0].length;
      return this.value();
    }
    if (word === "true" || word === "false") {
      this.pos += word.length;
      return word === "true";
    }
    if (this.eat("(")) return this.list(")");
    if (this.eat("[")) return this.list("]");
    if (this.eat("{")) return this.dictionary();
    if (this.eat("<")) {
      const inner = this.value();
      if (!this.eat(">")) this.fail("expected >");
      return inner;
    }
    // A bytestring, b'...', reads as its text.
    const quoteAt = rest.startsWith("b'") || rest.startsWith('b"') ? this.pos + 1 : this.pos;
    if (this.text[quoteAt] === "'" || this.text[quoteAt] === '"') {
      const { value, end } = readString(this.text, quoteAt);
      this.pos = end;
      return value;
    }
    const number = /^[-+]?(0x[\da-f]+|inf|nan|\d+(\.\d*)?(e[-+]?\d+)?)/i.exec(rest)?.[0];
    if (number === undefined) this.fail("no value");
    this.pos += number.length;
    return number.startsWith("-0x") ? -Number(number.slice(1)) : Number(number);
  }

  // Items up to `close`; a one-item tuple ends with a comma.
  list(close) {
    const items = [];
    while (!this.eat(close)) {
      items.push(this.value());
      if (!this.eat(",") && !this.text.startsWith(close, this.pos)) this.fail(`expected , or ${close}`);
    }
    return items;
  }

  dictionary() {
    const entries = {};
    while (!this.eat("}")) {
      const key = this.value();
      if (!this.eat(":")) this.fail("expected :");
      entries[key] = this.value();
      if (!this.eat(",") && !this.text.startsWith("}", this.pos)) this.fail("expected , or }");
    }
    return entries;
  }
}

/**
 * @param {string} text one value as gdbus prints it
 * @returns {any}
 */
export function parseGVariant(text) {
  const reader = new Reader(text);
  const value = reader.value();
  reader.skipSpace();
  if (reader.pos !== text.length) reader.fail("trailing text");
  return value;
}
