// The scan for guides of the user's own library that have not been edited
// for the threshold number of days; adds one notification listing them.
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import type { GuideStaleInput } from "../notifications/notificationList";
import { readLocal, writeLocal } from "../startup/localStore";

export const STALE_LAST_NOTIFY_KEY = "tesmora-guide-stale-last-notify-ms-v1";
export const STALE_COOLDOWN_MS = 7 * 86_400_000;
const DAY_MS = 86_400_000;

export type GuideStaleCheckResult =
  | { status: "busy" }
  | { status: "skipped_cooldown" }
  | { status: "no_guides" }
  | { status: "no_stale" }
  | { status: "appended"; staleCount: number }
  | { status: "error" };

export interface GuideStaleCheckOptions {
  thresholdDays: number;
  bypassCooldown: boolean;
  appendGuideStaleReview: (input: GuideStaleInput) => void;
  now?: () => number;
}

interface ListedGuide {
  title?: unknown;
  updated_at?: unknown;
}

// One scan at a time in the page.
let scanning = false;

function cooldownOver(now: number): boolean {
  const stored = readLocal(STALE_LAST_NOTIFY_KEY);
  if (stored === null) return true;
  const last = Number(stored);
  if (stored.trim() === "" || !Number.isFinite(last)) return true;
  return now - last >= STALE_COOLDOWN_MS;
}

function editedAt(guide: ListedGuide): number {
  return typeof guide.updated_at === "string" ? Date.parse(guide.updated_at) : Number.NaN;
}

export async function runGuideStaleCheck(options: GuideStaleCheckOptions): Promise<GuideStaleCheckResult> {
  const now = options.now ?? Date.now;
  if (scanning) return { status: "busy" };
  if (!options.bypassCooldown && !cooldownOver(now())) return { status: "skipped_cooldown" };
  scanning = true;
  try {
    const list = await invokeWithRetry(() => invoke("get_projects", { libraryId: "local" }));
    if (!Array.isArray(list) || list.length === 0) return { status: "no_guides" };
    const limit = options.thresholdDays * DAY_MS;
    const at = now();
    const stale = (list as ListedGuide[])
      .map((guide) => ({ guide, edited: editedAt(guide) }))
      .filter(({ edited }) => Number.isFinite(edited) && at - edited >= limit)
      .sort((a, b) => a.edited - b.edited);
    if (stale.length === 0) return { status: "no_stale" };
    options.appendGuideStaleReview({
      staleGuideCount: stale.length,
      thresholdDays: options.thresholdDays,
      sampleTitles: stale.map(({ guide }) => (typeof guide.title === "string" && guide.title !== "" ? guide.title : "—")),
    });
    if (!options.bypassCooldown) writeLocal(STALE_LAST_NOTIFY_KEY, String(now()));
    return { status: "appended", staleCount: stale.length };
  } catch {
    return { status: "error" };
  } finally {
    scanning = false;
  }
}
