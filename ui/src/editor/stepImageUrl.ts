import { convertFileSrc } from "../bridge/bridge";

export type GetImageUrl = (imagePath: string, cacheBuster?: number | string | null) => string | null;

// A screenshot's URL: the library's storage root joined with the path stored
// relative to it, with exactly one "/" between, as the shell's asset URL. No
// URL while the root is unknown; the cache-buster (the time a masked image
// was saved) makes the web view load the new file.
export function imageUrlGetter(storageRoot: string): GetImageUrl {
  return (imagePath, cacheBuster) => {
    if (storageRoot === "") return null;
    const url = convertFileSrc(`${storageRoot.replace(/\/+$/, "")}/${imagePath.replace(/^\/+/, "")}`);
    return cacheBuster === undefined || cacheBuster === null ? url : `${url}?t=${cacheBuster}`;
  };
}
