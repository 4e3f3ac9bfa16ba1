// Where a preset's template image is loaded from: a file of the storage
// folder through the shell's asset URL, with a stamp that makes the web view
// load it again after a change.
import { stepImageUrl } from "../viewer/imageUrl";

// Templates from another installation may name a web address; the page
// never loads a remote image for them.
export function isRemoteTemplate(path: string): boolean {
  return path.trim().toLowerCase().startsWith("http");
}

export function templatePreviewUrl(storageRoot: string, path: string, stamp: number): string {
  const trimmed = path.trim();
  if (trimmed === "" || isRemoteTemplate(trimmed) || storageRoot.trim() === "") return "";
  return stepImageUrl(storageRoot, trimmed, stamp) ?? "";
}
