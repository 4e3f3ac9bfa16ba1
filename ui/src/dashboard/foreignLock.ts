// The rule for a lock held by a teammate, checked before every action on a guide.
import type { Project } from "../records/project";

type LockFields = Pick<Project, "lock_machine_id" | "lock_display_name" | "lock_expires_at">;

export interface ForeignLock {
  display_name: string;
  machine_id: string;
  expires_at: string;
}

// The shared record's lock fields win over the given record's. Without this
// machine's id nothing counts as locked: a lock could be our own.
export function foreignLock(
  given: LockFields | undefined,
  shared: LockFields | undefined,
  machineId: string | null,
  now: number = Date.now(),
): ForeignLock | null {
  const record = shared ?? given;
  if (!record || !machineId) return null;
  const { lock_machine_id: holder, lock_expires_at: expires, lock_display_name: name } = record;
  if (!holder || !expires || holder === machineId) return null;
  if (!(Date.parse(expires) > now)) return null;
  return { display_name: name ? name : "Unknown", machine_id: holder, expires_at: expires };
}

export type ForeignLockOf = (guideOrId: Project | string) => ForeignLock | null;

export function foreignLockOfGuides(localGuides: Project[], sharedGuides: Project[], machineId: string | null): ForeignLockOf {
  return (guideOrId) => {
    const id = typeof guideOrId === "string" ? guideOrId : guideOrId.id;
    const given = typeof guideOrId === "string" ? localGuides.find((g) => g.id === id) : guideOrId;
    return foreignLock(given, sharedGuides.find((g) => g.id === id), machineId);
  };
}
