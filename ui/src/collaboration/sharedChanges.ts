// What a teammate changed between two lists of a team library's guides:
// guides shared, updated and deleted, as the notification centre reports
// them. Deletions wait 5 s, since a publish swaps a guide's folder and the
// guide can be missing from one list and back in the next.
import type { CollaborationInput } from "../notifications/notificationList";
import type { Project } from "../records/project";

export const DELETE_DEBOUNCE_MS = 5000;

export interface ChangeFlags {
  notifyShared: boolean;
  notifyUpdated: boolean;
}

// What the comparison wants done: notifications now, deletions to start (or
// restart) their timer, pending deletions to drop.
export interface SharedChanges {
  notify: CollaborationInput[];
  startDeletion: Project[];
  cancelDeletion: string[];
}

const nameOr = (value: string | null | undefined) => (value ? value : undefined);

// `actedHere`: guides this page itself moved into or out of the library or
// deleted there lately. A move out or a deletion leaves no record of who
// made it, so the page's own are known by this alone.
export function compareSharedLists(
  previous: Project[],
  next: Project[],
  context: {
    libraryName: string;
    machineId: string;
    flags: ChangeFlags;
    pendingDeletion: (guideId: string) => boolean;
    actedHere?: (guideId: string) => boolean;
  },
): SharedChanges {
  const { libraryName, machineId, flags, pendingDeletion } = context;
  const actedHere = context.actedHere ?? (() => false);
  const own = (id: string | null | undefined) => !!id && id === machineId;
  const before = new Map(previous.map((guide) => [guide.id, guide]));
  const nextIds = new Set(next.map((guide) => guide.id));
  const changes: SharedChanges = { notify: [], startDeletion: [], cancelDeletion: [] };
  const note = (guide: Project, action: CollaborationInput["action"], authorName: string | undefined) =>
    changes.notify.push({ projectTitle: guide.title, libraryName, action, ...(authorName !== undefined ? { authorName } : {}) });

  for (const guide of next) {
    const old = before.get(guide.id);
    if (actedHere(guide.id)) {
      if (pendingDeletion(guide.id)) changes.cancelDeletion.push(guide.id);
      continue;
    }
    if (pendingDeletion(guide.id)) {
      changes.cancelDeletion.push(guide.id);
      if (flags.notifyUpdated && !own(guide.last_machine_id)) note(guide, "updated", nameOr(guide.last_author));
      continue;
    }
    if (old) {
      if ((guide.collaboration_version ?? 0) > (old.collaboration_version ?? 0) && flags.notifyUpdated && !own(guide.last_machine_id)) {
        note(guide, "updated", nameOr(guide.last_author));
      }
    } else if (flags.notifyShared && !own(guide.last_machine_id ?? guide.author_machine_id)) {
      // A guide is shared with its sharer as its last author.
      note(guide, "shared", nameOr(guide.last_author) ?? nameOr(guide.author_name));
    }
  }
  for (const guide of previous) {
    if (!nextIds.has(guide.id) && !own(guide.last_machine_id) && !actedHere(guide.id)) changes.startDeletion.push(guide);
  }
  return changes;
}
