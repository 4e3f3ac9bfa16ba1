// Guide records for dashboard tests.
import type { Project } from "../records/project";

export function guideRecord(fields: Partial<Project> & { id: string }): Project {
  return {
    title: fields.id,
    description: null,
    updated_at: "2025-03-01T09:00:00Z",
    library_ids: [],
    step_count: 0,
    is_synced: false,
    author_name: "Ann",
    author_machine_id: "machine-1",
    last_author: "Ann",
    last_machine_id: "machine-1",
    lock_machine_id: null,
    lock_display_name: null,
    lock_expires_at: null,
    ...fields,
  };
}
