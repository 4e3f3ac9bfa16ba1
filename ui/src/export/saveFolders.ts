// Where a save dialog opens: in the folder the user last saved that kind of
// file to (kept in local storage), else where the shell opens it.
import { readLocal, writeLocal } from "../startup/localStore";

export type SaveKind = "pdf" | "markdown" | "html" | "docx" | "guide_pack" | "preset_pack";

const storageKey = (kind: SaveKind) => `tesmora-last-save-folder-${kind}`;

// `name` inside `folder`, or the name alone without a folder.
export function pathIn(folder: string | null, name: string): string {
  if (folder === null || folder.trim() === "") return name;
  return `${folder.replace(/\/+$/, "")}/${name}`;
}

// The suggested path for a new file of this kind.
export function suggestedSavePath(kind: SaveKind, name: string): string {
  return pathIn(readLocal(storageKey(kind)), name);
}

// Keeps the folder of a path the user chose.
export function rememberSaveFolder(kind: SaveKind, chosenPath: string): void {
  const cut = chosenPath.lastIndexOf("/");
  if (cut < 0) return;
  writeLocal(storageKey(kind), cut === 0 ? "/" : chosenPath.slice(0, cut));
}
