// How the stored texts of the stale-guide reminder and the backup notice read.
export const STALE_THRESHOLD_CHOICES = [30, 60, 90, 180, 365] as const;
export const DEFAULT_STALE_DAYS = 90;
export const MIN_STALE_DAYS = 14;
export const MAX_STALE_DAYS = 730;

export const STALE_ENABLED_SETTING = "guide_stale_reminder_enabled";
export const STALE_DAYS_SETTING = "guide_stale_reminder_days";
export const BACKUP_NOTICES_SETTING = "backup_completion_notifications_enabled";

// Rounded down, then kept within 14..730; not a finite number: 90.
export function clampStaleDays(value: number): number {
  if (!Number.isFinite(value)) return DEFAULT_STALE_DAYS;
  return Math.min(MAX_STALE_DAYS, Math.max(MIN_STALE_DAYS, Math.floor(value)));
}

// The leading whole number of the text (blanks before it skipped), clamped.
export function parseStaleDays(stored: string | null | undefined): number {
  if (stored === null || stored === undefined || stored === "") return DEFAULT_STALE_DAYS;
  const leading = Number.parseInt(stored, 10);
  return Number.isNaN(leading) ? DEFAULT_STALE_DAYS : clampStaleDays(leading);
}

// Trimmed; on when absent, empty, "true" or "1".
export function parseStaleEnabled(stored: string | null | undefined): boolean {
  if (stored === null || stored === undefined) return true;
  const value = stored.trim();
  return value === "" || value === "true" || value === "1";
}

// Not trimmed; on when absent, "true" or "1" (the empty text is off).
export function parseBackupNoticesEnabled(stored: string | null | undefined): boolean {
  if (stored === null || stored === undefined) return true;
  return stored === "true" || stored === "1";
}

// The offered thresholds with the current one among them, ascending.
export function staleThresholdChoices(current: number): number[] {
  return [...new Set<number>([...STALE_THRESHOLD_CHOICES, current])].sort((a, b) => a - b);
}
