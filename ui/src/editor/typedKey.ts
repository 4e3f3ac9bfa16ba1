// One key applied to a field's text the way the field's own input would have
// applied it: used for keys that reach the page after the field has already
// lost the focus (see lateKeys.ts).

export interface TypedText {
  text: string;
  // The selection, in UTF-16 units; start === end is a caret.
  start: number;
  end: number;
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

// What a key did: changed the text, asked to store it (Enter), asked to drop
// what was typed (Escape), or nothing a field does on its own.
export type KeyEffect = { kind: "text"; value: TypedText } | { kind: "commit" } | { kind: "cancel" } | { kind: "none" };

// The UTF-16 length of the character before / after a position, so a
// surrogate pair is removed whole.
function charBefore(text: string, at: number): number {
  if (at >= 2 && /[\uDC00-\uDFFF]/.test(text[at - 1]) && /[\uD800-\uDBFF]/.test(text[at - 2])) return 2;
  return at > 0 ? 1 : 0;
}

function charAfter(text: string, at: number): number {
  if (at + 1 < text.length && /[\uD800-\uDBFF]/.test(text[at]) && /[\uDC00-\uDFFF]/.test(text[at + 1])) return 2;
  return at < text.length ? 1 : 0;
}

function replaceSelection(value: TypedText, insert: string, maxLength: number): TypedText {
  const room = maxLength - (value.text.length - (value.end - value.start));
  const cut = insert.slice(0, Math.max(0, room));
  const text = value.text.slice(0, value.start) + cut + value.text.slice(value.end);
  const caret = value.start + cut.length;
  return { text, start: caret, end: caret };
}

function caretAt(value: TypedText, at: number): TypedText {
  return { ...value, start: at, end: at };
}

// `multiline`: plain Enter is a line break and Ctrl+Enter stores (text
// areas); otherwise Enter stores (one-line fields).
export function applyKey(value: TypedText, press: KeyPress, multiline: boolean, maxLength: number): KeyEffect {
  const { key } = press;
  const command = press.ctrlKey || press.metaKey;
  if (key === "Enter") {
    if (multiline && !command) return { kind: "text", value: replaceSelection(value, "\n", maxLength) };
    return { kind: "commit" };
  }
  if (key === "Escape") return { kind: "cancel" };
  if (command && !press.altKey) {
    if (key.toLowerCase() === "a") return { kind: "text", value: { ...value, start: 0, end: value.text.length } };
    return { kind: "none" };
  }
  const { text, start, end } = value;
  switch (key) {
    case "Backspace": {
      if (start !== end) return { kind: "text", value: replaceSelection(value, "", maxLength) };
      const from = start - charBefore(text, start);
      return { kind: "text", value: { text: text.slice(0, from) + text.slice(end), start: from, end: from } };
    }
    case "Delete":
      if (start !== end) return { kind: "text", value: replaceSelection(value, "", maxLength) };
      return { kind: "text", value: { text: text.slice(0, start) + text.slice(start + charAfter(text, start)), start, end } };
    case "ArrowLeft":
      return { kind: "text", value: caretAt(value, start !== end ? start : start - charBefore(text, start)) };
    case "ArrowRight":
      return { kind: "text", value: caretAt(value, start !== end ? end : end + charAfter(text, end)) };
    case "Home":
      return { kind: "text", value: caretAt(value, multiline ? text.lastIndexOf("\n", start - 1) + 1 : 0) };
    case "End": {
      const lineEnd = multiline ? text.indexOf("\n", end) : -1;
      return { kind: "text", value: caretAt(value, lineEnd < 0 ? text.length : lineEnd) };
    }
  }
  // A printable key names its character; every other key has a longer name.
  if ([...key].length === 1) return { kind: "text", value: replaceSelection(value, key, maxLength) };
  return { kind: "none" };
}
