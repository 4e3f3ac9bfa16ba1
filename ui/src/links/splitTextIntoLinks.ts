// Cuts a stored text into plain pieces and links to draw. Only web, mail and
// telephone targets are drawn as links: any other Markdown target (a file,
// a script, a relative name) stays plain text, shown exactly as stored.
import { findLinkAt, type DetectedLink } from "./findLinkAt";
import { isEmailAddress, schemeOf } from "./linkText";

export type TextSegment = { kind: "text"; value: string } | { kind: "link"; display: string; href: string };

const OPENABLE_SCHEMES = new Set(["http", "https", "mailto", "tel"]);

// A typed e-mail address is stored as "[a@b.nl](a@b.nl)"; its target gets
// the "mailto:" the opener needs.
function renderedHref(link: DetectedLink): string {
  return link.rule === "markdown" && schemeOf(link.href) === null && isEmailAddress(link.href)
    ? `mailto:${link.href}`
    : link.href;
}

export function splitTextIntoLinks(text: string): TextSegment[] {
  const segments: TextSegment[] = [];
  let pending = "";
  let at = 0;
  while (at < text.length) {
    const link = findLinkAt(text, at);
    const href = link ? renderedHref(link) : "";
    if (link && OPENABLE_SCHEMES.has(schemeOf(href) ?? "")) {
      if (pending !== "") segments.push({ kind: "text", value: pending });
      pending = "";
      segments.push({ kind: "link", display: link.display, href });
    } else if (link) {
      pending += text.slice(at, at + link.length);
    } else {
      pending += text[at];
    }
    at += link ? link.length : 1;
  }
  if (pending !== "") segments.push({ kind: "text", value: pending });
  return segments;
}
