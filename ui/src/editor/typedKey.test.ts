import { describe, expect, it } from "vitest";
import { applyKey, type KeyEffect, type KeyPress, type TypedText } from "./typedKey";

const at = (text: string, start = text.length, end = start): TypedText => ({ text, start, end });
const key = (name: string, mods: Partial<KeyPress> = {}): KeyPress => ({ key: name, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
const text = (value: TypedText): KeyEffect => ({ kind: "text", value });

describe("a key applied to a field's text as its input would", () => {
  it.each<[string, TypedText, KeyPress, boolean, number, KeyEffect]>([
    ["a letter at the caret", at("Wal"), key("k"), false, 100, text(at("Walk"))],
    ["a letter replacing the selection", at("Walk", 0, 4), key("X"), false, 100, text(at("X"))],
    ["a letter in the middle", at("Wak", 2), key("l"), false, 100, text(at("Walk", 3))],
    ["a letter beyond the limit", at("abc"), key("d"), false, 3, text(at("abc"))],
    ["a character outside the basic plane", at("a"), key("😀"), false, 100, text(at("a😀"))],
    ["Backspace after a pair of surrogates", at("a😀"), key("Backspace"), false, 100, text(at("a"))],
    ["Backspace at the start", at("abc", 0), key("Backspace"), false, 100, text(at("abc", 0))],
    ["Backspace on a selection", at("abcd", 1, 3), key("Backspace"), false, 100, text(at("ad", 1))],
    ["Delete before the caret's character", at("abc", 1), key("Delete"), false, 100, text(at("ac", 1))],
    ["ArrowLeft and a selection collapse to its start", at("abcd", 1, 3), key("ArrowLeft"), false, 100, text(at("abcd", 1))],
    ["ArrowRight moves one on", at("abc", 1), key("ArrowRight"), false, 100, text(at("abc", 2))],
    ["Home in one line", at("abc"), key("Home"), false, 100, text(at("abc", 0))],
    ["Home in a text area goes to the line's start", at("ab\ncd"), key("Home"), true, 100, text(at("ab\ncd", 3))],
    ["End in a text area goes to the line's end", at("ab\ncd", 0), key("End"), true, 100, text(at("ab\ncd", 2))],
    ["Ctrl+A selects everything", at("abc", 1), key("a", { ctrlKey: true }), false, 100, text(at("abc", 0, 3))],
    ["Enter stores a one-line field", at("abc"), key("Enter"), false, 100, { kind: "commit" }],
    ["Enter is a line break in a text area", at("ab"), key("Enter"), true, 100, text(at("ab\n"))],
    ["Ctrl+Enter stores a text area", at("ab"), key("Enter", { ctrlKey: true }), true, 100, { kind: "commit" }],
    ["Escape drops the typed text", at("ab"), key("Escape"), false, 100, { kind: "cancel" }],
    ["Tab is not the field's", at("ab"), key("Tab"), false, 100, { kind: "none" }],
    ["Shift alone does nothing", at("ab"), key("Shift"), false, 100, { kind: "none" }],
    ["Ctrl+C does nothing", at("ab"), key("c", { ctrlKey: true }), false, 100, { kind: "none" }],
  ])("%s", (_name, value, press, multiline, maxLength, expected) => {
    expect(applyKey(value, press, multiline, maxLength)).toEqual(expected);
  });
});
