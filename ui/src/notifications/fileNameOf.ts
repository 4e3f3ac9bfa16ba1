// The last segment of a path; "/" and "\" both separate, runs count as one.
export function fileNameOf(path: string): string {
  const segments = path.split(/[\\/]+/).filter((s) => s !== "");
  return segments[segments.length - 1] ?? path;
}
