// The name a guide's export file is proposed under: its title as plain text,
// trimmed, cut to 120 characters and to 240 bytes of UTF-8 (a file name
// holds 255, the extension and a " (n)" need the rest), with the characters file systems refuse
// replaced by "_" (the core names bulk-exported files the same way); "guide"
// when nothing is left. A "/" in a title never turns the name into a path.
import { plainText } from "../links/plainText";

const MAX_CHARACTERS = 120;
const MAX_BYTES = 240;

function utf8Length(ch: string): number {
  const code = ch.codePointAt(0)!;
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

function refusedInFileNames(ch: string): boolean {
  if ('"*/:<>?\\|'.includes(ch)) return true;
  const code = ch.codePointAt(0)!;
  return code <= 0x1f || (code >= 0x7f && code <= 0x9f);
}

export function exportFileStem(title: string): string {
  let bytes = 0;
  const characters: string[] = [];
  for (const ch of [...plainText(title).trim()].slice(0, MAX_CHARACTERS)) {
    bytes += utf8Length(ch);
    if (bytes > MAX_BYTES) break;
    characters.push(ch);
  }
  const stem = characters.map((ch) => (refusedInFileNames(ch) ? "_" : ch)).join("");
  return stem === "" ? "guide" : stem;
}
