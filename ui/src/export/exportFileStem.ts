// The name a guide's export file is proposed under: its title as plain text,
// trimmed, cut to 120 characters, with the characters file systems refuse
// replaced by "_" (the core names bulk-exported files the same way); "guide"
// when nothing is left. A "/" in a title never turns the name into a path.
import { plainText } from "../links/plainText";

const MAX_CHARACTERS = 120;

function refusedInFileNames(ch: string): boolean {
  if ('"*/:<>?\\|'.includes(ch)) return true;
  const code = ch.codePointAt(0)!;
  return code <= 0x1f || (code >= 0x7f && code <= 0x9f);
}

export function exportFileStem(title: string): string {
  const characters = [...plainText(title).trim()].slice(0, MAX_CHARACTERS);
  const stem = characters.map((ch) => (refusedInFileNames(ch) ? "_" : ch)).join("");
  return stem === "" ? "guide" : stem;
}
