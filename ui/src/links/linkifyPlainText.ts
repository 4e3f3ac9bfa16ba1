import { findLinkAt } from "./findLinkAt";

// Before a text is stored, every plainly typed link becomes a Markdown link
// whose label and target are the text as typed; Markdown links stay as they are.
export function linkifyPlainText(text: string): string {
  let out = "";
  let at = 0;
  while (at < text.length) {
    const link = findLinkAt(text, at);
    if (link) {
      out += link.rule === "plain" ? `[${link.display}](${link.display})` : text.slice(at, at + link.length);
      at += link.length;
    } else {
      out += text[at];
      at++;
    }
  }
  return out;
}
