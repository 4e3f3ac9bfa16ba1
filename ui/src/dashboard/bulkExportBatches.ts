// The requests of one bulk export. The core's request names one library per
// guide id, so the same guide selected under two libraries cannot share a
// request: each request takes every guide at most once, and a guide selected
// again under another library goes into the next one.
import type { DecodedKey } from "./selectionKeys";

export interface BulkBatch {
  projectIds: string[];
  // Present only when a guide of the batch came from a team library.
  libraryIdsByProject?: Record<string, string>;
}

export function bulkExportBatches(entries: readonly DecodedKey[]): BulkBatch[] {
  const batches: { ids: string[]; libraries: Record<string, string> }[] = [];
  const seen = new Set<string>();
  for (const entry of entries) {
    const pair = `${entry.libraryId ?? ""}\u0000${entry.projectId}`;
    if (seen.has(pair)) continue;
    seen.add(pair);
    let batch = batches.find((b) => !b.ids.includes(entry.projectId));
    if (!batch) {
      batch = { ids: [], libraries: {} };
      batches.push(batch);
    }
    batch.ids.push(entry.projectId);
    if (entry.libraryId !== undefined) batch.libraries[entry.projectId] = entry.libraryId;
  }
  return batches.map(({ ids, libraries }) => (Object.keys(libraries).length > 0 ? { projectIds: ids, libraryIdsByProject: libraries } : { projectIds: ids }));
}
