// The Backup tab's copy of the core's backup preferences, and the estimate
// of the next automatic backup.
export interface BackupTabPrefs {
  saveFolderPath: string;
  autoBackupEnabled: boolean;
  lastSuccessUnixSecs: number | null;
  gapSecs: number;
  backgroundSecs: number;
  mainUnfocusedSinceUnix: number | null;
}

export const DEFAULT_BACKUP_TAB_PREFS: BackupTabPrefs = {
  saveFolderPath: "",
  autoBackupEnabled: false,
  lastSuccessUnixSecs: null,
  gapSecs: 900,
  backgroundSecs: 180,
  mainUnfocusedSinceUnix: null,
};

const numberOr = <T>(value: unknown, fallback: T): number | T => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

export function backupTabPrefsFrom(raw: unknown): BackupTabPrefs {
  if (raw === null || typeof raw !== "object") return DEFAULT_BACKUP_TAB_PREFS;
  const prefs = raw as Record<string, unknown>;
  return {
    saveFolderPath: typeof prefs.saveFolderPath === "string" ? prefs.saveFolderPath : "",
    autoBackupEnabled: prefs.autoBackupEnabled === true,
    lastSuccessUnixSecs: numberOr(prefs.lastSuccessUnixSecs, null),
    gapSecs: numberOr(prefs.idleBackupMinGapSecs, 900),
    backgroundSecs: numberOr(prefs.idleBackupMinBackgroundSecs, 180),
    mainUnfocusedSinceUnix: numberOr(prefs.mainWindowUnfocusedSinceUnixSecs, null),
  };
}

export interface IdleBackupTimes {
  nowSec: number;
  lastSuccessUnix: number | null;
  gapSecs: number;
  backgroundSecs: number;
  mainUnfocusedSinceUnix: number | null;
}

// When the core's once-a-minute check may next take an automatic backup.
export function estimateNextIdleBackup({ nowSec, lastSuccessUnix, gapSecs, backgroundSecs, mainUnfocusedSinceUnix }: IdleBackupTimes): number {
  const due = lastSuccessUnix !== null ? lastSuccessUnix + gapSecs : Number.NEGATIVE_INFINITY;
  if (mainUnfocusedSinceUnix === null) return Math.max(due, nowSec) + backgroundSecs;
  return Math.max(due, mainUnfocusedSinceUnix + backgroundSecs);
}

// Numeric year, short month, numeric day and two-digit time, in the page's language.
export function formatBackupTime(unixSecs: number, language: string): string {
  return new Intl.DateTimeFormat(language, {
    year: "numeric",
    month: "short",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
  }).format(new Date(unixSecs * 1000));
}

export const hasFolder = (prefs: BackupTabPrefs) => prefs.saveFolderPath.trim() !== "";
