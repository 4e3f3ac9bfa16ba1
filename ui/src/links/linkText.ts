// The character-level pieces of link detection: character classes (ASCII
// only), hosts, paths, top-level domains and the trimming of a link's end.
import { LINK_TOP_LEVEL_DOMAINS } from "./topLevelDomains";

const ALNUM = /^[A-Za-z0-9]$/;
const URL_CHAR = /^[A-Za-z0-9._~:/?#[\]@!$&'()*+,;=%-]$/;
const EMAIL_LOCAL_CHAR = /^[A-Za-z0-9._%+-]$/;
const LABEL_CHAR = /^[A-Za-z0-9-]$/;

export function isAlnum(ch: string | undefined): boolean {
  return ch !== undefined && ALNUM.test(ch);
}

function runLength(text: string, at: number, test: RegExp): number {
  let end = at;
  while (end < text.length && test.test(text[end])) end++;
  return end - at;
}

export function urlRunLength(text: string, at: number): number {
  return runLength(text, at, URL_CHAR);
}

export function emailLocalLength(text: string, at: number): number {
  return runLength(text, at, EMAIL_LOCAL_CHAR);
}

// A letter or digit, then letters, digits and hyphens ending in a letter or digit.
function labelLength(text: string, at: number): number {
  if (!isAlnum(text[at])) return 0;
  let end = at + 1 + runLength(text, at + 1, LABEL_CHAR);
  while (text[end - 1] === "-") end--;
  return end - at;
}

// Labels joined by dots; fewer than two labels is no host. A dot taken after
// the last label counts, so "example.com." ends in a dot.
export function hostLength(text: string, at: number): number {
  let end = at;
  let labels = 0;
  for (;;) {
    const length = labelLength(text, end);
    if (length === 0) break;
    end += length;
    labels++;
    if (text[end] !== ".") break;
    end++;
  }
  return labels < 2 ? 0 : end - at;
}

export function pathLength(text: string, at: number): number {
  const ch = text[at];
  return ch === "/" || ch === "?" || ch === "#" ? urlRunLength(text, at) : 0;
}

export function topLevelDomain(host: string): string {
  return host.slice(host.lastIndexOf(".") + 1).toLowerCase();
}

export function hasListedDomain(host: string): boolean {
  return LINK_TOP_LEVEL_DOMAINS.has(topLevelDomain(host));
}

const TRAILING_PUNCTUATION = new Set([".", ",", ";", ":", "!", "?", '"', "'"]);
const OPENING_OF: Record<string, string> = { ")": "(", "]": "[", "}": "{" };

function count(text: string, ch: string): number {
  return text.split(ch).length - 1;
}

// Drops sentence punctuation and unbalanced closing brackets from the end,
// so "(see https://a.com/x)." keeps neither ")" nor ".".
export function trimLinkEnd(candidate: string): string {
  let text = candidate;
  for (;;) {
    const last = text[text.length - 1];
    if (last === undefined) return text;
    const opening = OPENING_OF[last];
    if (TRAILING_PUNCTUATION.has(last) || (opening !== undefined && count(text, last) > count(text, opening))) {
      text = text.slice(0, -1);
    } else {
      return text;
    }
  }
}

// A leading run of letters, digits, "+", "." or "-" followed by ":".
const SCHEME = /^([A-Za-z0-9+.-]+):/;

export function schemeOf(target: string): string | null {
  const match = SCHEME.exec(target);
  return match ? match[1].toLowerCase() : null;
}

// The whole text is one e-mail address with a listed ending.
export function isEmailAddress(text: string): boolean {
  const local = emailLocalLength(text, 0);
  if (local === 0 || text[local] !== "@") return false;
  const host = hostLength(text, local + 1);
  return host > 0 && local + 1 + host === text.length && hasListedDomain(text.slice(local + 1));
}
