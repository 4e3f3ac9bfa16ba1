// The two fields the page reads of the update manifest (the rest is the
// updater service's).
export interface ParsedManifest {
  version: string;
  releasedAt: string | null;
}

export function parseUpdaterManifest(value: unknown): ParsedManifest | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const { version, pub_date: pubDate } = value as { version?: unknown; pub_date?: unknown };
  if (typeof version !== "string" || version.trim() === "") return null;
  let releasedAt: string | null = null;
  if (typeof pubDate === "string" && pubDate.trim() !== "") {
    const date = new Date(pubDate.trim());
    if (!Number.isNaN(date.getTime())) releasedAt = date.toISOString();
  }
  return { version: version.trim(), releasedAt };
}
