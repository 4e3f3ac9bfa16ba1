// The one link detector of the page's texts: a link that starts at a given
// position, either written as a Markdown link or typed as a plain address.
import {
  emailLocalLength,
  hasListedDomain,
  hostLength,
  isAlnum,
  pathLength,
  schemeOf,
  trimLinkEnd,
  urlRunLength,
} from "./linkText";

export interface DetectedLink {
  // Characters of the text the link covers, from where it starts.
  length: number;
  display: string;
  href: string;
  rule: "markdown" | "plain";
}

function matchingClose(text: string, open: number, opening: string, closing: string): number {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === opening) depth++;
    else if (text[i] === closing && --depth === 0) return i;
  }
  return -1;
}

// A target without a scheme is read as a web address when it starts with
// "www." or is a host with a listed ending followed only by a path.
function markdownHref(target: string): string {
  if (schemeOf(target) !== null) return target;
  if (target.slice(0, 4).toLowerCase() === "www.") return `https://${target}`;
  const host = hostLength(target, 0);
  if (host > 0 && host + pathLength(target, host) === target.length && hasListedDomain(target.slice(0, host))) {
    return `https://${target}`;
  }
  return target;
}

function markdownLinkAt(text: string, at: number): DetectedLink | null {
  if (text[at] !== "[") return null;
  const closeBracket = matchingClose(text, at, "[", "]");
  const open = closeBracket + 1;
  if (closeBracket < 0 || text[open] !== "(" || open + 1 >= text.length) return null;
  const closeParen = matchingClose(text, open, "(", ")");
  if (closeParen < 0) return null;
  const label = text.slice(at + 1, closeBracket);
  const target = text.slice(open + 1, closeParen).trim();
  if (target === "" || /\s/.test(target)) return null;
  const href = markdownHref(target);
  // A target with neither a scheme nor a dot names nothing to open.
  if (href === target && schemeOf(target) === null && !target.includes(".")) return null;
  return { length: closeParen + 1 - at, display: label === "" ? target : label, href, rule: "markdown" };
}

function plain(display: string, href: string): DetectedLink {
  return { length: display.length, display, href, rule: "plain" };
}

function webAddressAt(text: string, at: number): DetectedLink | null {
  const start = text.slice(at, at + 8).toLowerCase();
  const schemeLength = start.startsWith("https://") ? 8 : start.startsWith("http://") ? 7 : 0;
  if (schemeLength === 0) return null;
  const link = trimLinkEnd(text.slice(at, at + urlRunLength(text, at)));
  return link.length > schemeLength ? plain(link, link) : null;
}

function wwwAddressAt(text: string, at: number): DetectedLink | null {
  if (text.slice(at, at + 4).toLowerCase() !== "www.") return null;
  const host = hostLength(text, at + 4);
  if (host === 0) return null;
  const end = at + 4 + host;
  const link = trimLinkEnd(text.slice(at, end + pathLength(text, end)));
  return plain(link, `https://${link}`);
}

function emailAt(text: string, at: number): DetectedLink | null {
  const local = emailLocalLength(text, at);
  const atSign = at + local;
  if (local === 0 || text[atSign] !== "@") return null;
  const host = hostLength(text, atSign + 1);
  if (host === 0 || !hasListedDomain(text.slice(atSign + 1, atSign + 1 + host))) return null;
  const link = trimLinkEnd(text.slice(at, atSign + 1 + host));
  return plain(link, `mailto:${link}`);
}

function bareDomainAt(text: string, at: number): DetectedLink | null {
  const host = hostLength(text, at);
  if (host === 0 || !hasListedDomain(text.slice(at, at + host))) return null;
  const link = trimLinkEnd(text.slice(at, at + host + pathLength(text, at + host)));
  return plain(link, `https://${link}`);
}

export function findLinkAt(text: string, at: number): DetectedLink | null {
  const markdown = markdownLinkAt(text, at);
  if (markdown) return markdown;
  // A plain link never starts inside a word.
  if (at > 0 && isAlnum(text[at - 1])) return null;
  return webAddressAt(text, at) ?? wwwAddressAt(text, at) ?? emailAt(text, at) ?? bareDomainAt(text, at);
}
