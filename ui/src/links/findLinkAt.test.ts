import { describe, expect, it } from "vitest";
import { findLinkAt } from "./findLinkAt";

// [text, position, expected link or null]
const cases: [string, number, ReturnType<typeof findLinkAt>][] = [
  // Web addresses with a scheme.
  ["https://example.com/a?b=1", 0, { length: 25, display: "https://example.com/a?b=1", href: "https://example.com/a?b=1", rule: "plain" }],
  ["HTTP://Example.com", 0, { length: 18, display: "HTTP://Example.com", href: "HTTP://Example.com", rule: "plain" }],
  ["https://", 0, null],
  ["http://.", 0, null],
  // Inside parentheses and before a full stop: both stay in the text.
  ["(see https://example.com/x).", 5, { length: 21, display: "https://example.com/x", href: "https://example.com/x", rule: "plain" }],
  // A ")" whose "(" belongs to the address is kept.
  ["https://en.wikipedia.org/wiki/Tree_(data)", 0, { length: 41, display: "https://en.wikipedia.org/wiki/Tree_(data)", href: "https://en.wikipedia.org/wiki/Tree_(data)", rule: "plain" }],
  ['"https://a.io/x?",', 1, { length: 14, display: "https://a.io/x", href: "https://a.io/x", rule: "plain" }],
  // "www." addresses, whatever their ending.
  ["www.example.com", 0, { length: 15, display: "www.example.com", href: "https://www.example.com", rule: "plain" }],
  ["WWW.intranet.local/wiki.", 0, { length: 23, display: "WWW.intranet.local/wiki", href: "https://WWW.intranet.local/wiki", rule: "plain" }],
  ["www.example", 0, null],
  // E-mail addresses.
  ["ann.de-vries@example.nl", 0, { length: 23, display: "ann.de-vries@example.nl", href: "mailto:ann.de-vries@example.nl", rule: "plain" }],
  ["mail ann@example.nl.", 5, null],
  ["ann@example.txt", 0, null],
  // Bare domains: a listed ending, not followed directly by a dot.
  ["example.com is", 0, { length: 11, display: "example.com", href: "https://example.com", rule: "plain" }],
  ["example.com.", 0, null],
  ["example.com/docs.", 0, { length: 16, display: "example.com/docs", href: "https://example.com/docs", rule: "plain" }],
  ["notes.txt", 0, null],
  ["a.b-.com", 0, null],
  // A plain link never starts inside a word; the word is read from its start.
  ["seehttps://example.com", 3, null],
  ["seeexample.com", 3, null],
  ["seeexample.com", 0, { length: 14, display: "seeexample.com", href: "https://seeexample.com", rule: "plain" }],
  // Markdown links.
  ["[Docs](www.example.com)", 0, { length: 23, display: "Docs", href: "https://www.example.com", rule: "markdown" }],
  ["[](example.org/x)", 0, { length: 17, display: "example.org/x", href: "https://example.org/x", rule: "markdown" }],
  ["[a [b] c]( https://x.io )", 0, { length: 25, display: "a [b] c", href: "https://x.io", rule: "markdown" }],
  ["[Mail](mailto:ann@example.nl)", 0, { length: 29, display: "Mail", href: "mailto:ann@example.nl", rule: "markdown" }],
  ["[Call](tel:+31201234567)", 0, { length: 24, display: "Call", href: "tel:+31201234567", rule: "markdown" }],
  ["[Run](javascript:alert(1))", 0, { length: 26, display: "Run", href: "javascript:alert(1)", rule: "markdown" }],
  ["[ann@example.nl](ann@example.nl)", 0, { length: 32, display: "ann@example.nl", href: "ann@example.nl", rule: "markdown" }],
  ["[notes](notes.txt)", 0, { length: 18, display: "notes", href: "notes.txt", rule: "markdown" }],
  ["[x](nodot)", 0, null],
  ["[x](two words.com)", 0, null],
  ["[x]( )", 0, null],
  ["[x](", 0, null],
  ["[x] (www.a.com)", 0, null],
  // A Markdown link may start right after a letter.
  ["see[Docs](www.example.com)", 3, { length: 23, display: "Docs", href: "https://www.example.com", rule: "markdown" }],
  // When the Markdown form fails, the plain rules still run.
  ["[www.example.com", 1, { length: 15, display: "www.example.com", href: "https://www.example.com", rule: "plain" }],
];

describe("findLinkAt", () => {
  it.each(cases)("%j at %i", (text, position, expected) => {
    expect(findLinkAt(text, position)).toEqual(expected);
  });
});
