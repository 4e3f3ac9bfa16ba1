// Where a step's screenshot is loaded from: its library's storage root joined
// with the image path stored relative to it, as an asset URL of the shell.
import { convertFileSrc } from "../bridge/bridge";

// One separator between root and path, however either was written.
export function stepImageFilePath(storageRoot: string, imagePath: string): string {
  return `${storageRoot.replace(/\/+$/, "")}/${imagePath.replace(/^\/+/, "")}`;
}

// No URL while the root is unknown; the cache-buster (the time a masked
// image was saved) makes the web view fetch the file again.
export function stepImageUrl(storageRoot: string, imagePath: string, cacheBuster?: number | string | null): string | null {
  if (storageRoot === "") return null;
  const url = convertFileSrc(stepImageFilePath(storageRoot, imagePath));
  return cacheBuster === undefined || cacheBuster === null ? url : `${url}?t=${cacheBuster}`;
}

export type GetImageUrl = (imagePath: string, cacheBuster?: number | string | null) => string | null | undefined;

export function imageUrlGetter(storageRoot: string): GetImageUrl {
  return (imagePath, cacheBuster) => stepImageUrl(storageRoot, imagePath, cacheBuster);
}
