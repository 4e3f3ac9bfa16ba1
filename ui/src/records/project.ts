// A guide as the core lists it (snake_case keys), plus the library fields the
// dashboard adds to the guides of a team library.
export type Project = {
  id: string;
  title: string;
  description: string | null;
  created_at?: string;
  updated_at: string;
  theme_id?: string;
  library_ids: string[];
  step_count: number;
  is_synced: boolean;
  author_name: string | null;
  author_machine_id: string | null;
  last_author: string | null;
  last_machine_id: string | null;
  collaboration_version?: number;
  lock_machine_id: string | null;
  lock_display_name: string | null;
  lock_expires_at: string | null;
  libraryId?: string;
  libraryName?: string;
};

// A guide of the library whose row the core could not read: left out of the
// list, named by its id with the core's reason.
export type UnreadableGuide = { id: string; reason: string };

// The core's answer checked: each entry with a text id and reason.
export function unreadableGuidesOf(answer: unknown): UnreadableGuide[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((entry) =>
    entry && typeof entry === "object" && typeof entry.id === "string" && typeof entry.reason === "string"
      ? [{ id: entry.id, reason: entry.reason }]
      : [],
  );
}

// The library every command of a guide goes to: its team library, or "local".
export function libraryIdOf(guide: { libraryId?: unknown }): string {
  return typeof guide.libraryId === "string" && guide.libraryId !== "" ? guide.libraryId : "local";
}
